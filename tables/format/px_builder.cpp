/*
 * Builds an index file in memory, from the leaves upwards. Sizes come from the template header;
 * levels are condensed until one fits a single block, and only then are blocks numbered, because
 * the root must be block 1 and the depth is not known earlier. Entries are then encoded into a
 * zero-filled buffer behind the copied header, whose counters are rewritten last.
 */
#include "tables/format/px_builder.h"

#include <algorithm>
#include <cstring>

#include "tables/format/block_packer.h"
#include "tables/format/data_block.h"
#include "tables/format/header.h"
#include "tables/format/header_counters.h"

namespace goodsfix::format {

namespace {

// Counts are 16-bit signed words; what the engine stores for a subtree of
// more records is not known, so the largest representable count is kept.
constexpr std::uint32_t kMaxCount = 0x7FFF;

// Clamping keeps a large value from wrapping in the 16-bit cast. The flipped top bit makes signed
// words sort correctly as plain bytes: 5 becomes 80 05.
void EncodeDataWord(MutableBytes out, std::size_t off, std::uint32_t value) {
  EncodeBe16(out, off, static_cast<std::uint16_t>(std::min(value, 0xFFFFu)));
  out[off] ^= 0x80;
}

struct Layout {
  std::size_t entrySize = 0;
  std::size_t perBlock = 0;
  std::size_t blockSize = 0;
  std::size_t headerSize = 0;
};

Layout ReadLayout(Bytes header, std::size_t keySize) {
  Layout layout;
  layout.entrySize = keySize + kIndexEntryTail;
  if (DecodeLe16(header, at::kRecordSize) != layout.entrySize) {
    throw FormatError("index record size " + std::to_string(DecodeLe16(header, at::kRecordSize)) +
                      " does not match a key of " + std::to_string(keySize) + " bytes");
  }
  const std::uint8_t kilobytes = DecodeU8(header, at::kMaxTableSize);
  if (!IsBlockSizeCode(kilobytes)) {
    throw FormatError("index block size code " + std::to_string(kilobytes) + " out of range");
  }
  layout.blockSize = std::size_t{kilobytes} * 1024;
  layout.headerSize = DecodeLe16(header, at::kHeaderSize);
  // BuildPrimaryIndex copies headerSize bytes out of the template, so that many must be there.
  if (layout.headerSize < kFixedHeaderSize || layout.headerSize > header.size()) {
    throw FormatError("index header size " + std::to_string(layout.headerSize) + " out of range");
  }
  // Entries are not split across blocks: a 2048-byte block with a 4-byte key holds (2048 - 6) / 10
  // = 204, and the remainder stays unused.
  layout.perBlock = (layout.blockSize - kBlockHeaderSize) / layout.entrySize;
  // With one entry per block a level would be as long as the one below it, and the loop in
  // BuildPrimaryIndex would not end.
  if (layout.perBlock < 2) throw FormatError("index block holds fewer than two entries");
  return layout;
}

// One level above `below`: one entry per group of perBlock entries.
std::vector<IndexEntry> LevelAbove(const std::vector<IndexEntry>& below, std::size_t perBlock) {
  std::vector<IndexEntry> above;
  for (std::size_t start = 0; start < below.size(); start += perBlock) {
    const std::size_t end = std::min(below.size(), start + perBlock);
    IndexEntry entry;
    // The group's first key is also the lowest of its subtree when the leaves are in key order.
    // The block number stays 0 until PlaceLevels.
    entry.key = below[start].key;
    for (std::size_t i = start; i < end; ++i) entry.records += below[i].records;
    entry.records = std::min(entry.records, kMaxCount);
    above.push_back(std::move(entry));
  }
  return above;
}


// Must round up exactly as PlaceLevels does, since the file is sized from this total. An empty
// level adds no block.
std::size_t BlocksOf(const std::vector<std::vector<IndexEntry>>& levels, std::size_t perBlock) {
  std::size_t total = 0;
  for (const auto& level : levels) total += (level.size() + perBlock - 1) / perBlock;
  return total;
}

// Numbers the blocks: the root in block 1, each level below after the one
// above it. Points every upper entry at its child block; returns the first
// block number of each level.
std::vector<std::size_t> PlaceLevels(std::vector<std::vector<IndexEntry>>* levels,
                                     std::size_t perBlock) {
  std::vector<std::size_t> firstBlock(levels->size(), 1);
  std::size_t total = 0;
  // Runs from the root level down to the leaves. With 204 entries per block and 450 leaves, the
  // root level has 3 entries in block 1 and the leaves fill blocks 2 to 4.
  for (std::size_t i = levels->size(); i-- > 0;) {
    firstBlock[i] = total + 1;
    total += ((*levels)[i].size() + perBlock - 1) / perBlock;
  }
  // Has to come before the casts to 16 bits below, which would otherwise cut block numbers off.
  if (total > kMaxBlocks) throw FormatError("index would need more than 65535 blocks");
  // Starts above the leaves, whose block numbers refer to the table's data blocks and stay as
  // given. Entry j stands for block j of the level below because LevelAbove grouped by the same
  // perBlock.
  for (std::size_t i = 1; i < levels->size(); ++i) {
    auto& level = (*levels)[i];
    for (std::size_t j = 0; j < level.size(); ++j) {
      level[j].block = static_cast<std::uint16_t>(firstBlock[i - 1] + j);
    }
  }
  return firstBlock;
}

// Writes one level's entries into its blocks, perBlock to a block, every
// block chained to the next block number (the last of the file to none).
void WriteLevel(const std::vector<IndexEntry>& level, std::size_t first, std::size_t total,
                const Layout& layout, std::uint8_t* file) {
  for (std::size_t start = 0; start < level.size(); start += layout.perBlock) {
    const std::size_t number = first + start / layout.perBlock;
    const std::size_t count = std::min(layout.perBlock, level.size() - start);
    // Block numbers start at 1, so block 1 lies directly behind the header.
    MutableBytes block(file + layout.headerSize + (number - 1) * layout.blockSize,
                       layout.blockSize);
    EncodePackedBlockHeader(block, static_cast<std::uint16_t>(number == total ? 0 : number + 1),
                            static_cast<std::uint16_t>(number - 1), count, layout.entrySize);
    for (std::size_t k = 0; k < count; ++k) {
      EncodeIndexEntry(block.subspan(kBlockHeaderSize + k * layout.entrySize), level[start + k]);
    }
  }
}

}  // namespace

void EncodeIndexEntry(MutableBytes out, const IndexEntry& entry) {
  RequireRange(out, 0, entry.key.size() + kIndexEntryTail);
  std::memcpy(out.data(), entry.key.data(), entry.key.size());
  EncodeDataWord(out, entry.key.size(), entry.block);
  // 40000 records are stored as 32767, the bytes FF FF.
  EncodeDataWord(out, entry.key.size() + 2, std::min(entry.records, kMaxCount));
  EncodeDataWord(out, entry.key.size() + 4, 0);
}

// Leaves are used in the order given and not sorted here, so the caller must pass them in key
// order.
std::vector<std::uint8_t> BuildPrimaryIndex(Bytes templateHeader, std::size_t keySize,
                                            const std::vector<IndexEntry>& leaves) {
  const Layout layout = ReadLayout(templateHeader, keySize);
  for (const IndexEntry& leaf : leaves) {
    // EncodeIndexEntry puts its words right behind the key, so a key of another length would shift
    // them and spoil the neighbouring entry.
    if (leaf.key.size() != keySize) throw FormatError("index key of the wrong size");
  }
  // levels[0] = leaves ... levels.back() = root entries.
  std::vector<std::vector<IndexEntry>> levels{leaves};
  while (levels.back().size() > layout.perBlock) {
    levels.push_back(LevelAbove(levels.back(), layout.perBlock));
  }
  const std::vector<std::size_t> firstBlock = PlaceLevels(&levels, layout.perBlock);
  const std::size_t total = BlocksOf(levels, layout.perBlock);

  std::vector<std::uint8_t> file(layout.headerSize + total * layout.blockSize, 0);
  std::memcpy(file.data(), templateHeader.data(), layout.headerSize);
  // Counts the entries of all levels, not just the leaves: 453 in the example of 450 leaves and 3
  // root entries.
  std::uint32_t entries = 0;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    WriteLevel(levels[i], firstBlock[i], total, layout, file.data());
    entries += static_cast<std::uint32_t>(levels[i].size());
  }
  // Without leaves there is still one, empty, level but no block, so the height is set to 0 and
  // the file is the header alone.
  const std::size_t height = leaves.empty() ? 0 : levels.size();
  WriteIndexCounters(MutableBytes(file.data(), layout.headerSize), entries,
                     static_cast<std::uint16_t>(total), static_cast<std::uint8_t>(height));
  return file;
}

}  // namespace goodsfix::format
