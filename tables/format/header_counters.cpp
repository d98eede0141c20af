#include "tables/format/header_counters.h"

namespace goodsfix::format {

namespace {

constexpr std::size_t kNumRecords = 0x06;
constexpr std::size_t kNextBlock = 0x0A;
constexpr std::size_t kFileBlocks = 0x0C;
constexpr std::size_t kFirstBlock = 0x0E;
constexpr std::size_t kLastBlock = 0x10;
constexpr std::size_t kIndexRoot = 0x1E;
constexpr std::size_t kIndexLevels = 0x20;
constexpr std::size_t kFileVersion = 0x39;
constexpr std::size_t kMaxBlocksField = 0x3A;
constexpr std::size_t kAutoInc = 0x49;
constexpr std::size_t kFirstFreeBlock = 0x4D;
constexpr std::size_t kUpdateTime = 0x60;
constexpr std::uint8_t kFirstLevelWithExtension = 5;

void WriteBlockCounters(MutableBytes header, std::uint32_t records, std::uint16_t blocks) {
  EncodeLe32(header, kNumRecords, records);
  EncodeLe16(header, kNextBlock, blocks);
  EncodeLe16(header, kFileBlocks, blocks);
  EncodeLe16(header, kFirstBlock, blocks > 0 ? 1 : 0);
  EncodeLe16(header, kLastBlock, blocks);
  EncodeLe16(header, kMaxBlocksField, blocks);
  EncodeLe16(header, kFirstFreeBlock, 0);
}

}  // namespace

void WriteDataCounters(MutableBytes header, const DataCounters& counters) {
  WriteBlockCounters(header, counters.records, counters.blocks);
  if (counters.autoInc) EncodeLe32(header, kAutoInc, *counters.autoInc);
  const Bytes view(header.data(), header.size());
  if (counters.updateTime && DecodeU8(view, kFileVersion) >= kFirstLevelWithExtension) {
    EncodeLe32(header, kUpdateTime, *counters.updateTime);
  }
}

void WriteIndexCounters(MutableBytes header, std::uint32_t entries, std::uint16_t blocks,
                        std::uint8_t levels) {
  WriteBlockCounters(header, entries, blocks);
  // An engine-made empty index keeps indexRoot 1 with no blocks at all.
  EncodeLe16(header, kIndexRoot, 1);
  EncodeU8(header, kIndexLevels, levels);
}

std::uint32_t ReadAutoInc(Bytes header) { return DecodeLe32(header, kAutoInc); }

}  // namespace goodsfix::format
