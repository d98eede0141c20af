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

// A run of whole 512-byte sectors of the file whose bytes inside the
// block are all zero: from and to relative to the block.
struct ZeroRun {
  std::size_t from = 0;
  std::size_t to = 0;
};

// The zero runs over the block's records, in order. Most sectors show a
// byte that is not zero within their first few, so this costs little.
std::vector<ZeroRun> ZeroRunsOverRecords(const BlockRecords& b) {
  std::vector<ZeroRun> runs;
  const std::size_t used = fmt::kBlockHeaderSize + b.count * b.recordSize;
  // The sector holding the block's first byte starts before it when the
  // header does not end on a sector; the offset within it fits a size_t.
  const auto lead = static_cast<std::size_t>(b.offset % kSectorSize);
  for (std::size_t at = 0; at < used;) {
    const std::size_t end = std::min(at + kSectorSize - (at == 0 ? lead : 0), b.block.size());
    if (fmt::IsAllZero(b.block.subspan(at, end - at))) {
      if (!runs.empty() && runs.back().to == at) runs.back().to = end;
      else runs.push_back({at, end});
    }
    at = end;
  }
  return runs;
}

// Records wholly inside a zero run and all zero bytes: the run is a lost
// sector, no record left as it was. Live records never hold 512 zero bytes
// together with a whole empty record, except a run of several empty
// records, which is taken for damage too.
bool RunHoldsEmptyRecord(const BlockRecords& b, const ZeroRun& run) {
  const std::size_t first = fmt::kBlockHeaderSize;
  std::size_t slot = run.from > first ? (run.from - first + b.recordSize - 1) / b.recordSize : 0;
  return slot < b.count && first + (slot + 1) * b.recordSize <= run.to;
}

// Whether the zeros [from, to) of record slot can be its own null values,
// field by field. A field that holds a value starts with a byte that is
// not zero (text from the field's start; numbers, dates and logicals with
// their sign bit), so:
//  - a field whose first byte lies before the zeros and is zero is null;
//  - one whose first byte is a letter keeps its text up to the zeros,
//    and a text field that shows a zero byte there had ended;
//  - one that starts among the zeros may have held a value. It is taken
//    for null when no other record of the block the runs left alone gives
//    it a value, or when the zeros run on past both ends of the sectors
//    (they lie within a longer stretch of null fields); a field that is
//    not text (text fields are the ones most often left empty) besides
//    only when some such record, or one of an earlier block, shows it null;
//  - one that runs on past the zeros and is not zero there had a value.
bool ZerosLookNull(const BlockRecords& b, std::size_t slot, std::size_t from, std::size_t to, bool inside,
                   const std::vector<SlotVerdict>& verdicts) {
  if (b.fields == nullptr) return false;
  const fmt::Bytes record = Record(b, slot);
  for (std::size_t i = 0; i < b.fields->size(); ++i) {
    const fmt::Field& field = (*b.fields)[i];
    const std::size_t start = field.offset;
    const std::size_t end = field.offset + field.width;
    if (end <= from || start >= to || end > b.recordSize) continue;
    const bool text = field.type == fmt::FieldType::kAlpha;
    if (fmt::IsBlobType(field.type)) {
      // Only the modification number, no part of the value, or a value
      // whose surviving bytes show it.
      if (std::max(start, from) + 2 >= end) continue;
      if (start < from && !fmt::IsAllZero(record.subspan(start, from - start))) return false;
    } else if (start < from) {
      if (record[start] == 0) continue;
      if (text && record[from - 1] == 0) continue;
      return false;
    }
    if (end > to && !fmt::IsAllZero(record.subspan(to, end - to))) return false;
    bool valued = false;  // some other record gives it a value
    bool null = b.nullSeen != nullptr && i < b.nullSeen->size() && (*b.nullSeen)[i];  // some other record shows it null
    for (std::size_t other = 0; other < b.count; ++other) {
      if (other == slot || verdicts[other] != SlotVerdict::kKeep) continue;
      (fmt::IsAllZero(Record(b, other).subspan(start, field.width)) ? null : valued) = true;
    }
    if (text ? valued && !inside : !null || (valued && !inside)) return false;
  }
  return true;
}

// Judges the records the block's zero runs touch: all of them rejected
// where a run holds a whole empty record, else each kept, flagged unless
// its zeros look like its own null values.
void MarkZeroRuns(const BlockRecords& b, std::vector<SlotVerdict>* verdicts) {
  const std::vector<ZeroRun> runs = ZeroRunsOverRecords(b);
  if (runs.empty()) return;
  const std::size_t first = fmt::kBlockHeaderSize;
  struct Touch {
    std::size_t slot, from, to;
    bool inside;
  };
  std::vector<Touch> doubtful;
  for (const ZeroRun& run : runs) {
    if (run.to <= first) continue;
    const std::size_t from = run.from > first ? (run.from - first) / b.recordSize : 0;
    const std::size_t to = std::min(b.count, (run.to - first + b.recordSize - 1) / b.recordSize);
    const bool lost = RunHoldsEmptyRecord(b, run);
    // The zeros run on past both ends of the sectors: they lie within a
    // longer stretch of null fields (or a block's zero-filled free space).
    const bool inside = run.from > 0 && b.block[run.from - 1] == 0 && run.to < b.block.size() && b.block[run.to] == 0;
    for (std::size_t slot = from; slot < to; ++slot) {
      SlotVerdict& verdict = (*verdicts)[slot];
      if (verdict == SlotVerdict::kImpossibleValue) continue;
      if (lost) {
        verdict = SlotVerdict::kZeroedSector;
        continue;
      }
      const std::size_t start = first + slot * b.recordSize;
      const std::size_t zeroFrom = std::max(run.from, start) - start;
      const std::size_t zeroTo = std::min(run.to, start + b.recordSize) - start;
      if (zeroFrom == 0 && zeroTo == b.recordSize) {
        verdict = SlotVerdict::kZeroedSector;  // a whole record of zeros spanning two sectors
        continue;
      }
      verdict = SlotVerdict::kZeroRun;
      doubtful.push_back({slot, zeroFrom, zeroTo, inside});
    }
  }
  // Judged once every touched record is known, in the block's order: only
  // a record already kept witnesses for the ones after it. A record two
  // runs touch is kept unflagged only when the zeros of both look null.
  std::stable_sort(doubtful.begin(), doubtful.end(), [](const Touch& x, const Touch& y) { return x.slot < y.slot; });
  for (std::size_t i = 0; i < doubtful.size();) {
    const std::size_t slot = doubtful[i].slot;
    bool null = (*verdicts)[slot] == SlotVerdict::kZeroRun;
    for (; i < doubtful.size() && doubtful[i].slot == slot; ++i) {
      const Touch& t = doubtful[i];
      null = null && ZerosLookNull(b, t.slot, t.from, t.to, t.inside, *verdicts);
    }
    if (null) (*verdicts)[slot] = SlotVerdict::kKeep;
  }
}

// The zero bytes record slot shares with a neighbour left out: from its
// start when the record before was left out and its last byte is zero, and
// up to its end when the record after was left out and its first byte is
// zero. Where the damage began among zeros at a record's end cannot be
// told: a field with a value before them is taken to end there, and only
// the fields that start among them are judged.
struct SharedZeros {
  std::size_t headTo = 0;    // zeros from the record's start
  std::size_t tailFrom = 0;  // the first field starting among zeros up to its end; recordSize when none
};

bool Damaged(SlotVerdict v) { return !Taken(v) || v == SlotVerdict::kZerosBesideDamage; }

SharedZeros ZerosSharedWithDamage(const BlockRecords& b, std::size_t slot, const std::vector<SlotVerdict>& verdicts) {
  SharedZeros shared;
  shared.tailFrom = b.recordSize;
  const fmt::Bytes record = Record(b, slot);
  if (slot > 0 && Damaged(verdicts[slot - 1]) && Record(b, slot - 1).back() == 0) {
    while (shared.headTo < b.recordSize && record[shared.headTo] == 0) ++shared.headTo;
  }
  if (slot + 1 < b.count && Damaged(verdicts[slot + 1]) && Record(b, slot + 1)[0] == 0) {
    std::size_t zeros = b.recordSize;
    while (zeros > 0 && record[zeros - 1] == 0) --zeros;
    if (zeros == 0 || b.fields == nullptr) {
      shared.tailFrom = zeros;
    } else {
      for (const fmt::Field& field : *b.fields)
        if (field.offset >= zeros && field.offset < shared.tailFrom) shared.tailFrom = field.offset;
    }
  }
  return shared;
}

// Flags the kept records whose zeros run on from a neighbour left out and
// may have been values; a record of zeros alone there is always flagged,
// and makes its own neighbours judged the same way (both directions, so a
// row of them is caught whichever end the damage showed at).
void MarkZerosBesideDamage(const BlockRecords& b, std::vector<SlotVerdict>* verdicts) {
  auto judge = [&](std::size_t slot) {
    SlotVerdict& verdict = (*verdicts)[slot];
    if (verdict != SlotVerdict::kKeep && verdict != SlotVerdict::kZeroRun) return;
    const SharedZeros z = ZerosSharedWithDamage(b, slot, *verdicts);
    if (z.headTo == 0 && z.tailFrom == b.recordSize) return;
    if (z.headTo == b.recordSize || z.tailFrom == 0) {
      verdict = SlotVerdict::kZerosBesideDamage;
      return;
    }
    if (verdict != SlotVerdict::kKeep) return;  // flagged already
    if ((z.headTo > 0 && !ZerosLookNull(b, slot, 0, z.headTo, false, *verdicts)) ||
        (z.tailFrom < b.recordSize && !ZerosLookNull(b, slot, z.tailFrom, b.recordSize, false, *verdicts)))
      verdict = SlotVerdict::kZerosBesideDamage;
  };
  for (std::size_t slot = 0; slot < b.count; ++slot) judge(slot);
  for (std::size_t slot = b.count; slot-- > 0;) judge(slot);
}

// The sector the block ends in, when it runs on into the next block: all
// zero, the next block's header too, it rejects the records it touches.
void MarkZeroedTail(const BlockRecords& b, std::vector<SlotVerdict>* verdicts) {
  const std::uint64_t end = b.offset + b.block.size();
  const std::uint64_t sector = (end - 1) / kSectorSize * kSectorSize;
  const std::uint64_t first = b.offset + fmt::kBlockHeaderSize;
  // Both lie inside the sector, so they fit a size_t on 32-bit systems too.
  const auto beyond = static_cast<std::size_t>(sector + kSectorSize - end);
  if (beyond == 0 || sector < first || b.after.size() < beyond) return;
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
  for (std::size_t slot = 0; slot < b.count; ++slot) {
    const fmt::Bytes record = Record(b, slot);
    if (!(record[0] == 0 && fmt::IsAllZero(record)) && values.badField(record))
      (*verdicts)[slot] = SlotVerdict::kImpossibleValue;
  }
  MarkZeroRuns(b, verdicts);
  if (b.count > 0) MarkZeroedTail(b, verdicts);
  MarkZerosBesideDamage(b, verdicts);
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

std::size_t RecordsPastCount(const BlockRecords& b, std::size_t capacity, const fmt::ValueCheck& values) {
  if (b.recordSize == 0 || b.block.size() < fmt::kBlockHeaderSize) return 0;
  const std::size_t present = std::min(capacity, (b.block.size() - fmt::kBlockHeaderSize) / b.recordSize);
  std::size_t slot = b.count;
  for (; slot < present; ++slot) {
    const fmt::Bytes record = Record(b, slot);
    if (fmt::IsAllZero(record) || values.badField(record)) break;
    bool copy = false;
    for (std::size_t earlier = 0; earlier < slot && !copy; ++earlier)
      copy = std::memcmp(Record(b, earlier).data(), record.data(), b.recordSize) == 0;
    if (copy) break;
    if (b.keySize > 0 && slot > 0 && std::memcmp(Record(b, slot - 1).data(), record.data(), b.keySize) >= 0) break;
  }
  return slot > b.count ? slot - b.count : 0;
}

std::string ZeroRunDetail(const BlockRecords& b, std::size_t slot) {
  const std::size_t start = fmt::kBlockHeaderSize + slot * b.recordSize;
  std::string words;
  for (const ZeroRun& run : ZeroRunsOverRecords(b)) {
    if (run.to <= start || run.from >= start + b.recordSize) continue;
    const std::size_t from = std::max(run.from, start) - start;
    const std::size_t to = std::min(run.to, start + b.recordSize) - start;
    words += words.empty() ? "bytes " : ", bytes ";
    words += std::to_string(from) + " to " + std::to_string(to - 1);
  }
  return words + " of " + std::to_string(b.recordSize) +
         " lie in 512-byte sectors of zero bytes; they may have been values";
}

}  // namespace goodsfix::engine

namespace goodsfix::engine {

std::string ZerosBesideDamageDetail(const BlockRecords& b, std::size_t slot, const std::vector<SlotVerdict>& verdicts) {
  const SharedZeros z = ZerosSharedWithDamage(b, slot, verdicts);
  if (z.headTo == b.recordSize || z.tailFrom == 0)
    return "all " + std::to_string(b.recordSize) + " bytes zero, beside a record left out: a blank record, or damage";
  std::string words;
  if (z.headTo > 0) words = "bytes 0 to " + std::to_string(z.headTo - 1);
  if (z.tailFrom < b.recordSize)
    words += (words.empty() ? "bytes " : ", bytes ") + std::to_string(z.tailFrom) + " to " + std::to_string(b.recordSize - 1);
  return words + " of " + std::to_string(b.recordSize) +
         " are zero, running on from a record left out; they may have been values";
}

}  // namespace goodsfix::engine
