// Where a table's data blocks lie when its header cannot say: the block
// size and the header size (where block 1 starts), found from the blocks
// themselves.
//
// Every data block starts with {u16 next, u16 prev, s16 addDataSize}
// (format/data_block.h); block N lies at headerSize + (N - 1) * blockSize.
// For each block size of 1..32 KB and each header size a table can have (a
// multiple of 2048 up to 16 KB, or, for Paradox 3.0's exact header sizes,
// any size that leaves the file a whole number of blocks), the block headers
// of the first blocks are read at the places that geometry gives them, and
// the geometry is scored by how well they hold together: links that name
// each other (block a's next is b and b's prev is a) count most, plausible
// headers count, headers no table writes count against it, a block of zero
// bytes counts a little against it. Links of a real chain agree only at the
// right geometry; at a wrong block size or a header size off by a block they
// name the wrong blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "tables/format/bytes.h"

namespace goodsfix::structure {

struct Geometry {
  std::size_t headerSize = 0;         // where block 1 starts
  std::size_t blockSize = 0;          // bytes
  std::uint32_t blocks = 0;           // blocks the file holds, a short last one included
  std::uint32_t blocksLookedAt = 0;   // block headers the score read
  std::uint32_t linkedPairs = 0;      // links among them that name each other
  std::uint32_t plausibleBlocks = 0;  // headers a table writes, not all zero
};

// The largest header size and the number of blocks looked at.
inline constexpr std::size_t kMaxHeaderSize = 16384;
inline constexpr std::uint32_t kBlocksLookedAt = 64;
// The bytes of the file's start the search needs: every header size with
// kBlocksLookedAt blocks of the largest size behind it.
inline constexpr std::size_t kGeometryPrefix = kMaxHeaderSize + kBlocksLookedAt * 32 * 1024;

// prefix: the file's first min(fileLength, kGeometryPrefix) bytes. Nothing
// when no geometry shows a block header a table writes.
std::optional<Geometry> FindGeometry(format::Bytes prefix, std::uint64_t fileLength);

// The blocks a file of fileLength bytes holds at this geometry
// (format::BlocksInFile), at most the kMaxBlocks a table can number.
std::uint32_t BlocksInFile(std::uint64_t fileLength, std::size_t headerSize, std::size_t blockSize);

}  // namespace goodsfix::structure
