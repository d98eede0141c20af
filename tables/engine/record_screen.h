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
//  - A record that overlaps a zeroed sector is rejected: a 512-byte sector
//    of the file, all zero bytes, holding a whole record that is all zero. A
//    disk that loses a sector leaves exactly that; live records never hold
//    512 zero bytes together with a whole empty record, except a run of
//    several empty records, which is taken for damage. So is a sector that
//    runs on past the block's end into the next block's header, all zero
//    bytes: a live block's header never is.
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

enum class SlotVerdict : std::uint8_t { kKeep, kKeyOutOfOrder, kZeroedSector, kImpossibleValue };

inline constexpr std::size_t kSectorSize = 512;

struct BlockRecords {
  format::Bytes block;         // the block's bytes present in the file
  std::uint64_t offset = 0;    // of the block in the file
  std::size_t count = 0;       // records wholly present within its count
  std::size_t recordSize = 0;
  std::size_t keySize = 0;     // 0: no order to check
  format::Bytes after;         // the file's next bytes after the block, up to a sector
};

// One verdict per record 0..count-1 into verdicts.
void ScreenRecords(const BlockRecords& block, const format::ValueCheck& values,
                   std::vector<SlotVerdict>* verdicts);

}  // namespace goodsfix::engine
