// Appends blob values to a .MB file the way a restructure leaves them.
//
// The file is a sequence of blocks of n x 4096 bytes, aligned at 4096:
//   header block (type 0, one 4 KB block, first in the file):
//     0x00 u8 0   0x01 u16 1 (length in 4 KB)   0x03 u16 modification count
//     0x05 82 73 02 00 29 00   0x0B u16 0x1000   0x0D u16 0x1000   0x10 u8 0x10
//     0x11 u16 64 (slots)      0x13 u16 0x800 (suballocation threshold)
//     0x29 u16 0x02A1          0x38.. the engine's list of suballocated blocks
//                              with room left (empty in a fresh file)
//   type 3, suballocated (4 KB, values of at most 2048 bytes):
//     0x00 u8 3  0x01 u16 1  0x03 9 bytes not understood (zero here)
//     0x0C + 5i  slot i: u8 offset/16, u8 16-byte chunks, u16 modification,
//                u8 bytes used in the last chunk (1..16); slots from 63 down
//     0x150..    data, 16-byte chunks in slot order
//   type 2, one value (longer values):
//     0x00 u8 2  0x01 u16 length in 4 KB = ceil((9 + len) / 4096)
//     0x03 u32 value length  0x07 u16 modification  0x09 the value, zero tail
// All words little-endian. The record's descriptor points at a value with
// (block offset | slot), slot 0xFF for a type-2 block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "tables/format/bytes.h"

namespace goodsfix::format {

inline constexpr std::size_t kMbBlockSize = 4096;
inline constexpr std::size_t kMbSuballocLimit = 2048;

// A fresh header block, as in a table the engine has just restructured.
std::vector<std::uint8_t> FreshMbHeader();
// The header block of an emptied blob file: the template's header with its
// list of partly used blocks cleared (those blocks are gone).
std::vector<std::uint8_t> EmptiedMbHeader(Bytes templateHeader);
// The modification count of a header block.
std::uint16_t MbModification(Bytes header);

// Where a value went, to be put into the record's descriptor.
struct BlobPlacement {
  std::uint32_t pointer = 0;  // block offset | slot (0xFF: type-2 block)
  std::uint32_t length = 0;
  std::uint16_t modification = 0;
};

class MbWriter {
 public:
  // Writes `bytes` at byte `offset` of the blob file.
  using Sink = std::function<void(std::uint64_t offset, Bytes bytes)>;

  // end: the file's current length (a multiple of 4096); new blocks go
  // behind it. modification: the number stored with every new value.
  MbWriter(std::uint64_t end, std::uint16_t modification, Sink sink);

  // Stores one value (1 .. 2^31 bytes) and says where it went.
  BlobPlacement add(Bytes value);
  // Writes the suballocated block still being filled, if any.
  void finish();

 private:
  BlobPlacement addSmall(Bytes value);
  BlobPlacement addLarge(Bytes value);
  void flushSmall();

  std::uint64_t end_;
  std::uint16_t modification_;
  Sink sink_;
  std::vector<std::uint8_t> small_;  // the open type-3 block, empty when none
  std::uint64_t smallOffset_ = 0;
  int nextSlot_ = -1;
  std::size_t nextChunk_ = 0;
};

// Fills the 10-byte descriptor at the end of a blob field of fieldSize bytes.
void EncodeBlobDescriptor(MutableBytes field, const BlobPlacement& placement);

}  // namespace goodsfix::format
