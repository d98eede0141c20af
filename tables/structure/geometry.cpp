#include "tables/structure/geometry.h"

#include <algorithm>
#include <vector>

#include "tables/format/data_block.h"
#include "tables/format/header.h"

namespace goodsfix::structure {

namespace {

constexpr std::size_t kHeaderUnit = 2048;
// The smallest Paradox 3.0 header: the fixed part, one field's type and
// name pointer, the table name pointer and the 79-byte table name.
constexpr std::size_t kMinExactHeader = format::kFixedHeaderSize + 2 + 4 + 4 + 79;
// The bytes of a block's first record looked at behind a zero block header.
constexpr std::size_t kFirstRecordBytes = 16;

struct Scored {
  Geometry geometry;
  long score = 0;
  bool exactLength = false;  // the file is a whole number of blocks
};

bool AllZero(format::Bytes bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

Scored Score(format::Bytes prefix, std::uint64_t fileLength, std::size_t headerSize,
             std::size_t blockSize) {
  Scored s;
  Geometry& g = s.geometry;
  g.headerSize = headerSize;
  g.blockSize = blockSize;
  g.blocks = BlocksInFile(fileLength, headerSize, blockSize);
  s.exactLength = (fileLength - headerSize) % blockSize == 0;
  std::vector<format::BlockHeader> heads;
  std::vector<bool> zero;
  for (std::uint32_t n = 1; n <= std::min(g.blocks, kBlocksLookedAt); ++n) {
    const std::uint64_t at = format::BlockOffset(headerSize, blockSize, n);
    if (at + format::kBlockHeaderSize > prefix.size()) break;
    heads.push_back(format::DecodeBlockHeader(prefix.subspan(static_cast<std::size_t>(at))));
    zero.push_back(AllZero(prefix.subspan(static_cast<std::size_t>(at), format::kBlockHeaderSize)));
  }
  g.blocksLookedAt = static_cast<std::uint32_t>(heads.size());
  const auto limit = static_cast<long>(blockSize);
  for (std::uint32_t i = 1; i <= heads.size(); ++i) {
    const format::BlockHeader& h = heads[i - 1];
    const auto at = static_cast<std::size_t>(format::BlockOffset(headerSize, blockSize, i));
    if (zero[i - 1]) {
      // A block of one record has no links and a count of 0: a zero header
      // with a record behind it. A zero block is no block of a table.
      const std::size_t end = std::min(at + blockSize, prefix.size());
      const std::size_t first = std::min(at + format::kBlockHeaderSize + kFirstRecordBytes, end);
      if (!AllZero(prefix.subspan(at + format::kBlockHeaderSize, first - at - format::kBlockHeaderSize))) {
        ++g.plausibleBlocks;
        s.score += 1;
      } else if (AllZero(prefix.subspan(at, end - at))) {
        s.score -= 1;
      }
      continue;
    }
    const bool plausible = h.next <= g.blocks && h.prev <= g.blocks && h.next != i && h.prev != i &&
                           !(h.next != 0 && h.next == h.prev) && h.addDataSize > -limit &&
                           h.addDataSize <= limit - 7;
    if (!plausible) {
      s.score -= 3;
      continue;
    }
    ++g.plausibleBlocks;
    s.score += 1;
    // A link to a block whose header is zero (damaged, or of one record)
    // neither confirms nor contradicts.
    if (h.next != 0 && h.next <= heads.size() && !zero[h.next - 1]) {
      if (heads[h.next - 1].prev == i) {
        ++g.linkedPairs;
        s.score += 3;
      } else {
        s.score -= 1;
      }
    }
    if (h.prev != 0 && h.prev <= heads.size() && !zero[h.prev - 1] && heads[h.prev - 1].next != i) s.score -= 1;
  }
  return s;
}

// True when a is the better geometry: the higher score, then a file of
// whole blocks, then a header of whole 2048-byte units, then 2 KB blocks
// (the engines' default), then the smaller header.
bool Better(const Scored& a, const Scored& b) {
  if (a.score != b.score) return a.score > b.score;
  if (a.exactLength != b.exactLength) return a.exactLength;
  const bool aUnit = a.geometry.headerSize % kHeaderUnit == 0, bUnit = b.geometry.headerSize % kHeaderUnit == 0;
  if (aUnit != bUnit) return aUnit;
  const bool aDefault = a.geometry.blockSize == 2048, bDefault = b.geometry.blockSize == 2048;
  if (aDefault != bDefault) return aDefault;
  return a.geometry.headerSize < b.geometry.headerSize;
}

}  // namespace

std::uint32_t BlocksInFile(std::uint64_t fileLength, std::size_t headerSize, std::size_t blockSize) {
  const std::uint64_t blocks = format::BlocksInFile(fileLength, headerSize, blockSize).count;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(blocks, format::kMaxBlocks));
}

std::optional<Geometry> FindGeometry(format::Bytes prefix, std::uint64_t fileLength) {
  std::optional<Scored> best;
  auto consider = [&](std::size_t headerSize, std::size_t blockSize) {
    if (headerSize + format::kBlockHeaderSize > fileLength) return;
    Scored s = Score(prefix, fileLength, headerSize, blockSize);
    if (s.geometry.plausibleBlocks == 0) return;
    if (!best || Better(s, *best)) best = s;
  };
  for (std::size_t kb = 1; kb <= 32; ++kb) {
    const std::size_t blockSize = kb * 1024;
    for (std::size_t h = kHeaderUnit; h <= kMaxHeaderSize; h += kHeaderUnit) consider(h, blockSize);
    // Exact header sizes: the file ends at a block's end.
    for (std::size_t h = static_cast<std::size_t>(fileLength % blockSize); h <= kMaxHeaderSize; h += blockSize) {
      if (h >= kMinExactHeader && h % kHeaderUnit != 0) consider(h, blockSize);
    }
  }
  if (!best || best->score <= 0) return std::nullopt;
  return best->geometry;
}

}  // namespace goodsfix::structure
