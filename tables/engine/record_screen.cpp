#include "tables/engine/record_screen.h"

#include <algorithm>
#include <cstring>

#include "tables/format/data_block.h"
#include "tables/format/field_codec.h"

namespace goodsfix::engine {

namespace {

namespace fmt = goodsfix::format;

fmt::Bytes Record(const BlockRecords& b, std::size_t slot) {
  return b.block.subspan(fmt::kBlockHeaderSize + slot * b.recordSize, b.recordSize);
}

// The sector holding the whole of record slot, if it is all zero: its
// start relative to the block.
bool ZeroedSectorAround(const BlockRecords& b, std::size_t slot, std::uint64_t* start) {
  const std::uint64_t at = b.offset + fmt::kBlockHeaderSize + slot * b.recordSize;
  const std::uint64_t sector = at / kSectorSize * kSectorSize;
  if (at + b.recordSize > sector + kSectorSize) return false;
  // The part of the sector inside the block's bytes.
  const std::uint64_t from = std::max(sector, b.offset);
  const std::uint64_t to = std::min(sector + kSectorSize, b.offset + b.block.size());
  // Both lie inside the block, so they fit a size_t on 32-bit systems too.
  const auto offset = static_cast<std::size_t>(from - b.offset);
  const auto length = static_cast<std::size_t>(to - from);
  if (!fmt::IsAllZero(b.block.subspan(offset, length))) return false;
  *start = sector;
  return true;
}

// Rejects every record overlapping a zeroed sector.
void MarkZeroedSectors(const BlockRecords& b, const std::vector<bool>& blank,
                       std::vector<SlotVerdict>* verdicts) {
  const std::uint64_t first = b.offset + fmt::kBlockHeaderSize;
  for (std::size_t slot = 0; slot < b.count; ++slot) {
    std::uint64_t sector = 0;
    if (!blank[slot] || !ZeroedSectorAround(b, slot, &sector)) continue;
    // Records from the one the sector starts in to the one it ends in.
    const std::uint64_t from = sector > first ? (sector - first) / b.recordSize : 0;
    const std::uint64_t to = std::min<std::uint64_t>(b.count, (sector + kSectorSize - first + b.recordSize - 1) / b.recordSize);
    for (std::uint64_t s = from; s < to; ++s) (*verdicts)[static_cast<std::size_t>(s)] = SlotVerdict::kZeroedSector;
  }
}

// The sector the block ends in, when it runs on into the next block: all
// zero, the next block's header too, it rejects the records it touches.
void MarkZeroedTail(const BlockRecords& b, std::vector<SlotVerdict>* verdicts) {
  const std::uint64_t end = b.offset + b.block.size();
  const std::uint64_t sector = (end - 1) / kSectorSize * kSectorSize;
  const std::uint64_t first = b.offset + fmt::kBlockHeaderSize;
  // Both lie inside the sector, so they fit a size_t on 32-bit systems too.
  const auto beyond = static_cast<std::size_t>(sector + kSectorSize - end);
  if (beyond == kSectorSize || sector < first || b.after.size() < beyond) return;
  const auto inside = static_cast<std::size_t>(sector - b.offset);
  if (!fmt::IsAllZero(b.block.subspan(inside)) || !fmt::IsAllZero(b.after.subspan(0, beyond))) return;
  for (auto s = static_cast<std::size_t>((sector - first) / b.recordSize); s < b.count; ++s)
    (*verdicts)[s] = SlotVerdict::kZeroedSector;
}

// A block header of zero bytes followed, up to the end of its sector, by
// zero bytes of the first record: what a zeroed sector leaves.
bool HeaderInZeroedSector(fmt::Bytes start, std::uint64_t offset, std::size_t recordSize) {
  if (!fmt::IsAllZero(start.subspan(0, fmt::kBlockHeaderSize))) return false;
  const std::uint64_t sectorEnd = (offset + fmt::kBlockHeaderSize - 1) / kSectorSize * kSectorSize + kSectorSize;
  const std::uint64_t recordEnd = std::min<std::uint64_t>(sectorEnd, offset + fmt::kBlockHeaderSize + recordSize);
  // Inside the block's first record, so it fits a size_t everywhere.
  const auto end = static_cast<std::size_t>(std::min<std::uint64_t>(recordEnd - offset, start.size()));
  return end > fmt::kBlockHeaderSize && fmt::IsAllZero(start.subspan(0, end));
}

}  // namespace

BlockJudgement JudgeBlock(fmt::Bytes start, std::uint64_t offset, const fmt::TableHeader& header) {
  BlockJudgement judged;
  const fmt::BlockHeader head = fmt::DecodeBlockHeader(start);
  const std::size_t size = header.recordSize;
  judged.count = fmt::RecordsInBlock(head.addDataSize, size, fmt::BlockCapacity(header.blockSize(), size));
  if (!judged.count) {
    judged.detail = "last record offset " + std::to_string(head.addDataSize) + " is not a record count";
    return judged;
  }
  const fmt::Bytes first = start.subspan(0, std::min(start.size(), fmt::kBlockHeaderSize + size));
  if (*judged.count == 1 && (fmt::IsAllZero(first) || HeaderInZeroedSector(start, offset, size))) {
    judged.count.reset();
    judged.why = SalvageReason::kZeroedBlock;
    judged.detail = fmt::IsAllZero(first) ? "header and first record all zero bytes"
                                          : "header and its sector's part of the first record all zero bytes";
  }
  return judged;
}

void ScreenRecords(const BlockRecords& b, const fmt::ValueCheck& values,
                   std::vector<SlotVerdict>* verdicts) {
  verdicts->assign(b.count, SlotVerdict::kKeep);
  std::vector<bool> blank;
  for (std::size_t slot = 0; slot < b.count; ++slot) {
    const fmt::Bytes record = Record(b, slot);
    if (record[0] == 0 && fmt::IsAllZero(record)) {
      if (blank.empty()) blank.assign(b.count, false);
      blank[slot] = true;
    } else if (values.badField(record)) {
      (*verdicts)[slot] = SlotVerdict::kImpossibleValue;
    }
  }
  if (!blank.empty() && b.recordSize <= kSectorSize) MarkZeroedSectors(b, blank, verdicts);
  if (b.count > 0) MarkZeroedTail(b, verdicts);
  if (b.keySize == 0) return;
  const std::uint8_t* last = nullptr;
  for (std::size_t slot = 0; slot < b.count; ++slot) {
    if ((*verdicts)[slot] != SlotVerdict::kKeep) continue;
    const std::uint8_t* key = Record(b, slot).data();
    if (last != nullptr && std::memcmp(key, last, b.keySize) <= 0) {
      (*verdicts)[slot] = SlotVerdict::kKeyOutOfOrder;
      continue;
    }
    last = key;
  }
}

}  // namespace goodsfix::engine
