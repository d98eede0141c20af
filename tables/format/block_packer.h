// Packs records into data blocks the way the engine's rebuild leaves them.
//
// A data block of blockSize bytes (block header little-endian):
//   off  size  meaning
//   0    u16   next block in the chain (N + 1; 0 for the last block)
//   2    u16   previous block (N - 1; 0 for the first block)
//   4    s16   addDataSize = (records - 1) * recordSize
//   6    ...   the records, contiguous, then zero bytes to the block's end
// Blocks are numbered from 1 and written in chain order 1, 2, ..., n, each
// holding floor((blockSize - 6) / recordSize) records except the last.
//
// The packer keeps one block in memory. A full block is handed to the sink
// only when the next record arrives (or at finish()), because its "next"
// word depends on whether another block follows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "tables/format/bytes.h"
#include "tables/format/data_block.h"

namespace goodsfix::format {

// One finished block: its number, its bytes and how many records it holds.
struct PackedBlock {
  std::uint16_t number = 0;
  Bytes bytes;
  std::size_t records = 0;
};

class BlockPacker {
 public:
  using Sink = std::function<void(const PackedBlock&)>;

  // REQUIRES: 0 < recordSize <= blockSize - 6.
  BlockPacker(std::size_t recordSize, std::size_t blockSize, Sink sink);

  // Records added so far, and blocks handed to the sink so far.
  std::uint64_t records() const { return records_; }
  std::uint32_t blocksWritten() const { return blocksWritten_; }

  // Appends one record (exactly recordSize bytes). Throws FormatError when
  // the table would need more than 65535 blocks.
  void add(Bytes record);
  // Hands the last, partly filled block to the sink (with next = 0).
  void finish();

 private:
  void emit(bool last);

  std::size_t recordSize_;
  std::size_t capacity_;
  Sink sink_;
  std::vector<std::uint8_t> block_;
  std::size_t inBlock_ = 0;
  std::uint64_t records_ = 0;
  std::uint32_t blocksWritten_ = 0;
};

// Writes the header of a block in a chain of packed blocks.
void EncodePackedBlockHeader(MutableBytes block, std::uint16_t next, std::uint16_t prev,
                             std::size_t records, std::size_t recordSize);

}  // namespace goodsfix::format
