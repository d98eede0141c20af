// Which blocks, and which records of a block, are taken: the reader's
// judgement of a block from its first bytes, then of each record within
// the block's count.
//
//  - A block whose addDataSize is not a count it can hold gives no records;
//    nor does a zeroed block: its header and first record are all zero, or
//    its header and the part of its first record in the 512-byte sector
//    that holds the header are (a zeroed sector that began in the block
//    before; a live block with zero links and a count of one is the only
//    block of a table of one record, whose first bytes are rarely empty).
//
//  - A record with a value no engine writes (format/value_check.h) is
//    rejected.
//  - Zero runs: whole 512-byte sectors of the file whose bytes in the block
//    are all zero, joined when they follow each other. A disk that loses a
//    sector leaves exactly that; live records hold such runs only in null
//    fields. A run that holds a whole record (necessarily empty) is a lost
//    sector: every record it touches is rejected, as is an empty record
//    spanning two runs. Any other record a run touches is kept as it is
//    when its zeros look like its own null values (each field they cover
//    null as far as its surviving bytes and the block's other records
//    tell: a fresh block's zero tail after a record ending in null fields
//    is the usual case), else kept and flagged doubtful: whether those
//    bytes were zero cannot be told.
//    So is a sector that runs on past the block's end into the next
//    block's header, all zero bytes: a live block's header never is, and
//    the records it touches are rejected.
//  - Zeros a damaged neighbour runs into: a record left out whose bytes next
//    to a kept record are zero shows where the damage was, and any sector
//    size. The kept record's zeros that run on from there are judged as a
//    run's are (a date or a number whose bytes went zero with it is
//    flagged); a record of zero bytes alone is never vouched for there, nor
//    is one next to such a record.
//  - In a keyed table whose keys order bytewise, a record whose key is not
//    above the key of the record kept before it in the block is kept but
//    doubtful.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tables/engine/salvage_report.h"
#include "tables/format/bytes.h"
#include "tables/format/header.h"
#include "tables/format/value_check.h"

namespace goodsfix::engine {

struct BlockJudgement {
  std::optional<std::size_t> count;  // the records it holds, as its header says
  SalvageReason why = SalvageReason::kBadRecordCount;  // without a count
  std::string detail;
};

// start: the block's first bytes, at least its header; its first record
// too where the file holds it. offset: the block's place in the file.
BlockJudgement JudgeBlock(format::Bytes start, std::uint64_t offset, const format::TableHeader& header);

enum class SlotVerdict : std::uint8_t {
  kKeep,
  kKeyOutOfOrder,
  kZeroRun,
  kZerosBesideDamage,
  kPastCount,
  kZeroedSector,
  kImpossibleValue
};

// Kept, though its bytes cannot prove it is live.
inline bool KeptWithDoubt(SlotVerdict v) {
  return v == SlotVerdict::kKeyOutOfOrder || v == SlotVerdict::kZeroRun || v == SlotVerdict::kZerosBesideDamage ||
         v == SlotVerdict::kPastCount;
}
inline bool Taken(SlotVerdict v) { return v == SlotVerdict::kKeep || KeptWithDoubt(v); }

inline constexpr std::size_t kSectorSize = 512;

struct BlockRecords {
  format::Bytes block;         // the block's bytes present in the file
  std::uint64_t offset = 0;    // of the block in the file
  std::size_t count = 0;       // records wholly present within its count
  std::size_t recordSize = 0;
  std::size_t keySize = 0;     // 0: no order to check
  const std::vector<format::Field>* fields = nullptr;  // the record's layout; none: zeros stay doubtful
  const std::vector<bool>* nullSeen = nullptr;  // by field: null in a record of an earlier block
  format::Bytes after;         // the file's next bytes after the block, up to a sector
};

// One verdict per record 0..count-1 into verdicts.
void ScreenRecords(const BlockRecords& block, const format::ValueCheck& values,
                   std::vector<SlotVerdict>* verdicts);

// Records past the block's count (block.count) that look like records,
// for a block whose count is shown damaged: the slots from the count on,
// up to the block's capacity (capacity) and the bytes present, as long as
// each holds bytes that are not all zero, values an engine writes, no copy
// of an earlier slot of the block (the engine leaves copies of moved
// records behind), and in a keyed table a key above the previous slot's.
// The engine keeps a block's records together from its start, so the first
// slot that fails ends them. How many there are.
std::size_t RecordsPastCount(const BlockRecords& block, std::size_t capacity, const format::ValueCheck& values);

// Which of the bytes of record slot the zero runs cover, in words: for a
// record ScreenRecords flagged kZeroRun.
std::string ZeroRunDetail(const BlockRecords& block, std::size_t slot);
// The same for a record flagged kZerosBesideDamage.
std::string ZerosBesideDamageDetail(const BlockRecords& block, std::size_t slot,
                                    const std::vector<SlotVerdict>& verdicts);

}  // namespace goodsfix::engine
