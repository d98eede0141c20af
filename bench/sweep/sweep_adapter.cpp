/*
 * Turns the product's table reader, blob reader, repair and check into the plain structs of the
 * sweep's header, so engine and format types stay inside these functions. ReadTable yields the
 * shape that later gives BlobDigests its blob fields and supplies block offsets and capacities.
 * Failures are passed on in different ways: ReadTable rethrows with the path added, RunRepair
 * records an exception as a refusal, and RunCheck lets one through to its caller.
 */
#include "bench/sweep/sweep_adapter.h"

#include <exception>
#include <stdexcept>

#include "tables/check.h"
#include "tables/completion_message.h"
#include "tables/engine/blob_reader.h"
#include "tables/engine/salvage_report.h"
#include "tables/engine/table_family.h"
#include "tables/engine/table_reader.h"
#include "tables/engine/table_writer.h"
#include "tables/error.h"
#include "tables/format/data_block.h"
#include "tables/format/field_type.h"
#include "tables/format/file_names.h"
#include "tables/format/header_counters.h"
#include "tables/repair.h"

namespace goodsfix::sweep {

namespace fmt = goodsfix::format;

std::size_t TableShape::capacity() const { return fmt::BlockCapacity(blockSize, recordSize); }

std::uint64_t TableShape::blockOffset(std::uint32_t block) const {
  return fmt::BlockOffset(headerSize, blockSize, block);
}

std::uint32_t TableShape::physicalBlocks(std::uint64_t length) const {
  // A file no longer than its header holds no blocks, and a zero block size must stop here, before
  // the divisions below.
  if (length <= headerSize || blockSize == 0) return 0;
  const std::uint64_t data = length - headerSize;
  std::uint64_t blocks = data / blockSize;
  // With 2048-byte blocks, 5000 bytes of data give 2 full blocks and a remainder of 904. The
  // remainder counts as a third block because a block header fits in it; a shorter tail is
  // ignored.
  if (data % blockSize >= fmt::kBlockHeaderSize) ++blocks;
  // The cap is applied in 64 bits, before the narrowing, so a huge length cannot wrap to a small
  // count.
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(blocks, fmt::kMaxBlocks));
}

// Any exception, even halfway through the records, discards what was read so far, so a caller gets
// the whole table or a std::runtime_error naming the path.
TableRead ReadTable(const std::string& path) {
  try {
    engine::TableReader reader(path);
    const fmt::TableHeader& h = reader.header();
    TableRead read;
    read.shape.headerSize = h.headerSize;
    read.shape.blockSize = h.blockSize();
    read.shape.recordSize = h.recordSize;
    read.shape.keyed = h.keyed() && h.primaryKeyFields > 0;
    for (const fmt::Field& f : h.fields)
      if (fmt::IsBlobType(f.type)) read.shape.blobs.push_back({f.offset, f.width, static_cast<std::uint8_t>(f.type)});
    engine::RecordView record;
    while (reader.next(&record)) {
      PlacedRecord placed;
      placed.block = record.origin.block;
      placed.slot = record.origin.slot;
      // Slots lie back to back after the block header: with 71-byte records, slot 2 begins 142
      // bytes past that header.
      placed.offset = read.shape.blockOffset(placed.block) + fmt::kBlockHeaderSize +
                      std::uint64_t{placed.slot} * read.shape.recordSize;
      // The same view is passed to every next call, so the bytes are copied out before the next
      // round.
      placed.bytes.assign(record.bytes.begin(), record.bytes.end());
      read.records.push_back(std::move(placed));
    }
    return read;
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("our reader refuses ") + path + ": " + e.what());
  }
}

struct BlobDigests::Impl {
  engine::BlobReader reader;
  std::vector<BlobField> fields;
};

// The blob fields are copied into Impl, so the shape need not outlive this object.
BlobDigests::BlobDigests(const std::string& tablePath, const TableShape& shape)
    : impl_(new Impl{engine::BlobReader(tablePath), shape.blobs}) {}

// Defined here because unique_ptr can only delete Impl where the type is complete.
BlobDigests::~BlobDigests() = default;

std::string BlobDigests::of(const std::uint8_t* record) {
  std::string digest;
  for (const BlobField& f : impl_->fields) {
    const engine::BlobValue value =
        impl_->reader.read(fmt::Bytes(record + f.offset, f.width), static_cast<fmt::FieldType>(f.type));
    switch (value.status) {
      case engine::BlobValue::Status::kEmpty: digest += "-|"; break;
      case engine::BlobValue::Status::kUnreadable: digest += "?|"; break;
      case engine::BlobValue::Status::kRead: {
        // FNV-1a: xor the byte in first, then multiply, wrapping at 64 bits. A value that was read
        // but has no bytes gives "0:14695981039346656037|", which stays distinct from the "-|" of
        // an empty field.
        std::uint64_t h = 0xcbf29ce484222325ull;
        for (std::uint8_t b : value.data) h = (h ^ b) * 0x100000001b3ull;
        digest += std::to_string(value.data.size()) + ":" + std::to_string(h) + "|";
        break;
      }
    }
  }
  return digest;
}

std::string BlobFileOf(const std::string& table) { return fmt::BlobFilePath(table); }
std::string FindBlobFileOf(const std::string& table) { return engine::FindBlobFile(table); }

void EmptyTable(const std::string& path) { engine::EmptyTable(path); }

// Changes only the header bytes in memory; writing them to the file is left to the caller.
void SetPackedCounters(std::vector<std::uint8_t>& header, std::uint32_t records, std::uint16_t blocks) {
  fmt::DataCounters counters;
  counters.records = records;
  counters.blocks = blocks;
  fmt::WriteDataCounters(fmt::MutableBytes(header.data(), header.size()), counters);
}

RepairRun RunRepair(const std::string& damaged, const std::string& intact, const std::string& result) {
  RepairRun run;
  try {
    const RepairOutcome outcome = RepairTable(damaged, intact, result);
    const engine::SalvageReport& s = outcome.salvage;
    run.message = outcome.message;
    // What the user reads: a line of the message begins with the loss mark.
    run.warns = outcome.message.find(std::string("\r\n") + kLossMark) != std::string::npos;
    run.recordsDoubtful = s.recordsDoubtful();
    run.lossOrDoubt = s.lostSomething() || run.recordsDoubtful > 0;
    // Sums the record and block counts only, so a repair whose sole loss is an unreadable blob
    // value does not set this.
    run.recordLossOrDoubt = s.blocksRejected() + s.recordsRejected() + s.recordsSetAside() + run.recordsDoubtful > 0;
    run.toldMended = s.count(engine::SalvageReason::kDamagedLinks) > 0 || !outcome.headerFromIntact.empty();
    // What the message tells lost: up to the most the rejected blocks could
    // hold, or only the least where blocks went past the file's end.
    const engine::SalvageReport::LostRecords lost = s.recordsLost();
    // With 2 records set aside and a loss of 5 to 28, this gives 30 when the loss is bounded and 7
    // when it is not.
    run.recordsReportedLost = (lost.bounded ? lost.atMost : lost.atLeast) + s.recordsSetAside();
    for (const engine::SalvageEntry& entry : s.entries) {
      if (engine::ActionOf(entry.reason) != engine::SalvageAction::kKeptDoubtful) continue;
      // A doubt covers a whole block for any block reason and also for kUnplacedBlock, which is
      // tested by name; otherwise offset and length describe a single record.
      run.doubts.push_back({entry.offset, entry.length, engine::IsBlockReason(entry.reason) ||
                                                            entry.reason == engine::SalvageReason::kUnplacedBlock});
    }
    run.summary = "copied " + std::to_string(s.recordsCopied) + ", blocks rejected " +
                  std::to_string(s.blocksRejected()) + ", records rejected " + std::to_string(s.recordsRejected()) +
                  ", set aside " + std::to_string(s.recordsSetAside()) + ", doubtful " +
                  std::to_string(run.recordsDoubtful) + ", blobs unreadable " + std::to_string(s.blobsUnreadable);
    if (!outcome.headerFromIntact.empty()) run.summary += ", header from the intact table";
    // Walking the reasons by index relies on the enum's values running from 0 to
    // kSalvageReasonCount - 1 without gaps.
    for (std::size_t i = 0; i < engine::kSalvageReasonCount; ++i) {
      const auto reason = static_cast<engine::SalvageReason>(i);
      if (s.count(reason) > 0) run.summary += "; " + std::string(engine::ReasonName(reason)) + " " + std::to_string(s.count(reason));
    }
  } catch (const std::exception& e) {
    // When RepairTable itself throws, the message, counts and doubts keep their defaults, so
    // refused has to be looked at before them.
    run.refused = true;
    run.error = e.what();
  }
  return run;
}

CheckRun RunCheck(const std::string& path) {
  const TableVerdict check = CheckTable(path);
  CheckRun run;
  switch (check.status) {
    case TableVerdict::Status::kOk: run.verdict = CheckVerdict::kOk; break;
    case TableVerdict::Status::kDamaged: run.verdict = CheckVerdict::kDamaged; break;
    case TableVerdict::Status::kUnreadable: run.verdict = CheckVerdict::kUnreadable; break;
  }
  if (!check.reasons.empty()) run.firstReason = check.reasons.front();
  return run;
}

}  // namespace goodsfix::sweep
