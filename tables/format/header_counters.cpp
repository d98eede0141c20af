/*
 * Patches record, block and index figures into a header buffer that already exists, leaving the
 * bytes it does not name as they were. The table and index writers share one helper for the block
 * chain, then add the fields peculiar to their kind of file.
 */
#include "tables/format/header_counters.h"

#include "tables/format/header.h"

namespace goodsfix::format {

namespace {

// Relies on a packed chain, so one number fills several fields: 7 blocks give first 1 and next,
// file, last and max 7, while 0 blocks give 0 in all of them.
void WriteBlockCounters(MutableBytes header, std::uint32_t records, std::uint16_t blocks) {
  EncodeLe32(header, at::kNumRecords, records);
  EncodeLe16(header, at::kNextBlock, blocks);
  EncodeLe16(header, at::kFileBlocks, blocks);
  EncodeLe16(header, at::kFirstBlock, blocks > 0 ? 1 : 0);
  EncodeLe16(header, at::kLastBlock, blocks);
  EncodeLe16(header, at::kMaxBlocks, blocks);
  EncodeLe16(header, at::kFirstFreeBlock, 0);
}

}  // namespace

void WriteDataCounters(MutableBytes header, const DataCounters& counters) {
  WriteBlockCounters(header, counters.records, counters.blocks);
  // An unset value keeps what the header holds; a set 0 overwrites it.
  if (counters.autoInc) EncodeLe32(header, at::kAutoInc, *counters.autoInc);
  const Bytes view(header.data(), header.size());
  // The version comes from the buffer itself, so that byte must be in place before the call.
  // Without the extension the field list starts at 0x58, and a time written at 0x60 would land on
  // field descriptors.
  if (counters.updateTime && VersionHasExtension(DecodeU8(view, at::kFileVersionID))) {
    EncodeLe32(header, at::kFileUpdateTime, *counters.updateTime);
  }
}

void WriteIndexCounters(MutableBytes header, std::uint32_t entries, std::uint16_t blocks,
                        std::uint8_t levels) {
  WriteBlockCounters(header, entries, blocks);
  // An engine-made empty index keeps indexRoot 1 with no blocks at all.
  EncodeLe16(header, at::kIndexRoot, 1);
  EncodeU8(header, at::kNumIndexLevels, levels);
}

std::uint32_t ReadAutoInc(Bytes header) { return DecodeLe32(header, at::kAutoInc); }

}  // namespace goodsfix::format
