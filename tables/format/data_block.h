// Data blocks of a .DB file.
//
// Byte order: little-endian. Block N (1-based) starts at
// headerSize + (N - 1) * blockSize and begins with a 6-byte header:
//
//   off  size  field
//   0    u16   next         next block of the chain, 0 = last (free list: next free)
//   2    u16   prev         previous block of the chain, 0 = first
//   4    s16   addDataSize  offset of the last record from byte 6:
//                           (records - 1) * recordSize; -recordSize when empty
//
// Records follow from byte 6, contiguous. Bytes after the last record are
// stale copies of deleted or moved records and are never records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "tables/format/bytes.h"

namespace goodsfix::format {

inline constexpr std::size_t kBlockHeaderSize = 6;
// Block numbers are 16-bit.
inline constexpr std::uint32_t kMaxBlocks = 65535;

// A header gives the block size in KB (maxTableSize, in .DB and .PX alike):
// 1 to 32.
inline constexpr bool IsBlockSizeCode(unsigned kilobytes) { return kilobytes >= 1 && kilobytes <= 32; }

// The blocks a file of length bytes holds after a header of headerSize
// bytes: every whole block, and a last partial one when at least its block
// header is there (the engine may leave a table's or an index's last block
// short). Not limited to kMaxBlocks.
struct FileBlocks {
  std::uint64_t count = 0;
  bool partialLast = false;
};
inline FileBlocks BlocksInFile(std::uint64_t length, std::uint64_t headerSize, std::size_t blockSize) {
  if (blockSize == 0 || length <= headerSize) return {};
  const std::uint64_t data = length - headerSize;
  const bool partial = data % blockSize >= kBlockHeaderSize;
  return {data / blockSize + (partial ? 1 : 0), partial};
}

struct BlockHeader {
  std::uint16_t next = 0;
  std::uint16_t prev = 0;
  std::int16_t addDataSize = 0;
};

BlockHeader DecodeBlockHeader(Bytes block);
void EncodeBlockHeader(MutableBytes block, const BlockHeader& header);

// Records a block of blockSize bytes can hold.
inline std::size_t BlockCapacity(std::size_t blockSize, std::size_t recordSize) {
  return blockSize > kBlockHeaderSize && recordSize > 0
             ? (blockSize - kBlockHeaderSize) / recordSize
             : 0;
}

// The file offset of block number (1-based).
inline std::uint64_t BlockOffset(std::size_t headerSize, std::size_t blockSize,
                                 std::uint32_t number) {
  return headerSize + static_cast<std::uint64_t>(number - 1) * blockSize;
}

// The addDataSize for a block holding count records.
inline std::int16_t AddDataSizeFor(std::size_t count, std::size_t recordSize) {
  return static_cast<std::int16_t>(static_cast<std::int64_t>(count) * static_cast<std::int64_t>(recordSize) -
                                   static_cast<std::int64_t>(recordSize));
}

// The records a block holds according to its addDataSize: 0 for
// -recordSize; (addDataSize / recordSize + 1) for a non-negative multiple of
// recordSize within capacity; nothing for any other value.
std::optional<std::size_t> RecordsInBlock(std::int16_t addDataSize, std::size_t recordSize,
                                          std::size_t capacity);

}  // namespace goodsfix::format
