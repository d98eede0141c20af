// Builds a .PX primary index for a packed keyed table.
//
// The .PX keeps its own header (same fixed layout as a .DB header, no
// extension; counters rewritten as in header_counters.h) followed by index
// blocks of maxTableSize KB with the usual 6-byte block header. An entry:
//   off        size   meaning
//   0          k      key fields of the record, exactly as in the data block
//   k          2      block number, data encoding (big-endian, top bit flipped)
//   k + 2      2      record count, data encoding
//   k + 4      2      0 in data encoding (80 00)
// Level 1 has one entry per data block (key of its first record, block,
// records). While a level does not fit in one index block, the next level
// up has one entry per block of the level below (its first key, its .PX
// block number, the sum of its counts). The root lands in block 1, the
// levels below follow top-down, every level packed full except its last
// block, all blocks chained 1 -> 2 -> ... -> m: the shape of an index the
// engine rebuilt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tables/format/bytes.h"

namespace goodsfix::format {

// The bytes of an entry after its key.
inline constexpr std::size_t kIndexEntryTail = 6;
// A .PX is a file of this type (0x04 in its header).
inline constexpr std::uint8_t kFileTypePrimaryIndex = 1;

struct IndexEntry {
  std::vector<std::uint8_t> key;
  std::uint16_t block = 0;
  std::uint32_t records = 0;
};

// The whole .PX file: header (the template header's headerSize bytes with
// the counters rewritten, everything else kept) and the index blocks.
// Throws FormatError when the template does not describe keys of keySize
// bytes or its block size is out of range.
std::vector<std::uint8_t> BuildPrimaryIndex(Bytes templateHeader, std::size_t keySize,
                                            const std::vector<IndexEntry>& leaves);

// Encodes one entry into out (keySize + 6 bytes).
void EncodeIndexEntry(MutableBytes out, const IndexEntry& entry);

}  // namespace goodsfix::format
