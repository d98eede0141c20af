#include "tables/engine/table_reader.h"

#include <algorithm>
#include <utility>

#include "platform/faults.h"
#include "tables/engine/engine_error.h"
#include "tables/engine/header_read.h"
#include "tables/engine/key_order.h"
#include "tables/engine/read_progress.h"
#include "tables/format/data_block.h"
#include "tables/format/field_codec.h"

namespace goodsfix::engine {

namespace fmt = goodsfix::format;

namespace {

[[noreturn]] void ThrowHeaderCorrupt(const std::string& path, const std::string& what) {
  throw EngineError(code::kHeaderCorrupt, {FileContext(path), what});
}

// Reads n bytes at offset (fewer at the end of the file); a failing system
// call becomes the engine's read failure.
std::size_t ReadAt(ByteSource& source, std::uint64_t offset, std::uint8_t* buffer, std::size_t n) {
  try {
    return source.readAt(offset, buffer, n);
  } catch (const platform::SystemError& e) {
    throw EngineError(code::kReadError, {FileContext(source.name()), e.systemText()});
  }
}

std::unique_ptr<ByteSource> OpenTable(const std::string& path) {
  if (!platform::FileExists(path)) throw EngineError(code::kNoSuchTable, {TableContext(path)});
  try {
    platform::Checkpoint(kReadTableStep, path);
    return std::make_unique<FileSource>(platform::File::Open(path, platform::OpenMode::kRead));
  } catch (const platform::SystemError& e) {
    // A table another program holds is not one we cannot read.
    throw EngineError(e.heldByAnother() ? code::kFileLocked : code::kFileNoAccess,
                      {FileContext(path), e.systemText()});
  }
}

}  // namespace

// A block's reason, or records cut off by the end of the file, at a block
// of the file: the bytes after the last block and the blocks a link names
// past the end lie beyond them.
namespace {

// A reason that leaves a whole block out (or no part of the table). A
// block whose count is damaged gave the records that look like records.
bool LeavesBlockOut(SalvageReason reason) {
  return IsBlockReason(reason) && ActionOf(reason) != SalvageAction::kKeptDoubtful &&
         reason != SalvageReason::kDamagedCount;
}

}  // namespace

bool IsRejectedBlock(const SalvageEntry& entry, const ScanStats& stats) {
  return (LeavesBlockOut(entry.reason) || entry.reason == SalvageReason::kCutByFileEnd) &&
         entry.block >= 1 && entry.block <= stats.physicalBlocks;
}

std::uint64_t RejectedBlockCount(const ScanStats& stats, const SalvageReport& report) {
  std::uint64_t n = report.timesNoted(SalvageReason::kCutByFileEnd);
  for (std::size_t i = 0; i < kSalvageReasonCount; ++i) {
    const auto reason = static_cast<SalvageReason>(i);
    if (LeavesBlockOut(reason) && reason != SalvageReason::kBlocksCutOff) n += report.timesNoted(reason);
  }
  // The bytes after the last block: one entry, trailing bytes or no part of
  // the table.
  if (stats.trailingBytes && n > 0) --n;
  return n;
}

TableReader::TableReader(const std::string& path)
    : path_(path), file_(OpenTable(path)), source_(*file_), blobs_(path) {
  open();
}

TableReader::TableReader(ByteSource& table, ByteSource* blobFile)
    : path_(table.name()), source_(table), blobs_(blobFile) {
  open();
}

void TableReader::open() {
  readHeader();
  values_ = std::make_unique<fmt::ValueCheck>(header_);
  const KeyLayout key = KeyLayoutOf(header_);
  if (key.bytewiseOrder) keySize_ = key.size;
  rewind();
}

TableReader::~TableReader() = default;

void TableReader::readHeader() {
  fmt::HeaderVerdict verdict;
  try {
    stats_.fileLength = source_.size();
    verdict = ReadTableHeader(source_, stats_.fileLength);
  } catch (const platform::SystemError& e) {
    throw EngineError(code::kReadError, {FileContext(path_), e.systemText()});
  }
  if (verdict.encrypted)
    throw EngineError(code::kNotSufficientTableRights,
                      {FileContext(path_), "The table is encrypted; this engine reads no encrypted tables."});
  if (!verdict.sound()) ThrowHeaderCorrupt(path_, verdict.problem);
  header_ = std::move(verdict.header);
}

void TableReader::rewind() {
  const std::uint64_t length = stats_.fileLength;
  stats_ = ScanStats();
  stats_.fileLength = length;
  stats_.bytesRead = std::min<std::uint64_t>(length, header_.headerSize);
  report_ = SalvageReport();
  nextReport_ = kReadProgressStep;
  const std::size_t blockSize = header_.blockSize();
  const fmt::FileBlocks blocks = fmt::BlocksInFile(length, header_.headerSize, blockSize);
  std::uint64_t physical = blocks.count;
  stats_.partialLastBlock = blocks.partialLast;
  if (physical > fmt::kMaxBlocks) {
    stats_.blocksBeyondLimit = static_cast<std::uint32_t>(physical - fmt::kMaxBlocks);
    stats_.partialLastBlock = false;
    physical = fmt::kMaxBlocks;
  }
  stats_.physicalBlocks = static_cast<std::uint32_t>(physical);
  // Blocks come mostly in file order: they are read a run at a time, the
  // first run one block long (opening a table reads no more than it needs)
  // and each next one twice as many blocks, up to kRunBytes. A run also
  // holds the sector after its last block, which the record screen looks at.
  runBlocks_ = 1;
  if (run_.size() < blockSize + kSectorSize) run_.resize(blockSize + kSectorSize);
  runStart_ = 0;
  runBytes_ = 0;
  block_ = run_.data();
  blockBytes_ = 0;
  // At most kMaxBlocks + 1 entries, so the count fits a size_t everywhere.
  const std::size_t entries = static_cast<std::size_t>(physical) + 1;
  visited_.assign(entries, false);
  heads_.assign(entries, fmt::BlockHeader());
  phase_ = Phase::kChain;
  current_ = 0;
  chainPrev_ = 0;
  chainNext_ = 0;  // chosen when the chain is entered
  chainWhole_ = false;
  chainLastSound_ = false;
  rest_ = RestOrder();
  restAt_ = 0;
  slot_ = 0;
  count_ = 0;
  stated_ = 0;
  namedByLive_.clear();
  namedByLiveKnown_ = false;
  nullSeen_.assign(header_.fields.size(), false);
  nullUnseen_ = nullSeen_.size();
}

std::uint64_t TableReader::blockOffset(std::uint32_t number) const {
  return fmt::BlockOffset(header_.headerSize, header_.blockSize(), number);
}

bool TableReader::loadBlock(std::uint32_t number) {
  const std::uint64_t offset = blockOffset(number);
  const std::uint64_t left = stats_.fileLength > offset ? stats_.fileLength - offset : 0;
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, header_.blockSize()));
  if (offset < runStart_ || offset + want > runStart_ + runBytes_) {
    const std::size_t blockSize = header_.blockSize();
    // Never past the end of the file: a read there only finds it.
    const auto size = static_cast<std::size_t>(
        std::min<std::uint64_t>(runBlocks_ * blockSize + kSectorSize, std::max<std::uint64_t>(left, 1)));
    if (run_.size() < size) run_.resize(size);
    runStart_ = offset;
    runBytes_ = ReadAt(source_, offset, run_.data(), size);
    runBlocks_ = std::min(runBlocks_ * 2, std::max<std::size_t>(1, kRunBytes / blockSize));
  }
  block_ = run_.data() + (offset - runStart_);
  blockBytes_ = static_cast<std::size_t>(std::min<std::uint64_t>(want, runStart_ + runBytes_ - offset));
  current_ = number;
  stats_.bytesRead += blockBytes_;
  if (stats_.bytesRead >= nextReport_) reportProgress(false);
  return blockBytes_ >= fmt::kBlockHeaderSize;
}

// Rejects the block loaded last, keeping its bytes in the report. named: a
// link of a block with records names it, so it held records too.
void TableReader::reject(std::uint32_t number, bool inChain, SalvageReason why, std::string reason, bool named) {
  blockRejected_ = true;
  SalvageEntry entry;
  entry.reason = why;
  entry.offset = blockOffset(number);
  entry.block = number;
  entry.inChain = inChain;
  entry.records = 0;
  entry.heldAtLeast = inChain || named ? 1 : 0;
  entry.heldAtMost = static_cast<std::uint32_t>(fmt::BlockCapacity(header_.blockSize(), header_.recordSize));
  entry.length = blockBytes_;
  entry.detail = std::move(reason);
  if (current_ == number) entry.bytes.assign(block_, block_ + blockBytes_);
  report_.add(std::move(entry));
}

// A record of the current block left out, or kept with doubt.
void TableReader::noteRecord(SalvageReason why, std::size_t slot, std::string detail) {
  SalvageEntry entry;
  entry.reason = why;
  entry.offset = blockOffset(current_) + fmt::kBlockHeaderSize + slot * header_.recordSize;
  entry.block = current_;
  entry.slot = static_cast<std::uint32_t>(slot);
  entry.length = header_.recordSize;
  entry.detail = std::move(detail);
  const std::uint8_t* at = block_ + fmt::kBlockHeaderSize + slot * header_.recordSize;
  entry.bytes.assign(at, at + header_.recordSize);
  report_.add(std::move(entry));
}

void TableReader::endChain(std::string reason) {
  if (stats_.chainEnd.empty()) stats_.chainEnd = std::move(reason);
}

// The count of the block just loaded, with what of it can be taken: false
// when it gives no records (rejected, or empty).
bool TableReader::takeBlock(std::uint32_t number, bool inChain) {
  blockRejected_ = false;
  firstZeroed_ = false;
  slot_ = 0;
  count_ = 0;
  stated_ = 0;
  if (blockBytes_ < fmt::kBlockHeaderSize) {
    reject(number, inChain, SalvageReason::kBadRecordCount, "no room for a block header");
    return false;
  }
  const BlockJudgement judged = JudgeBlock(fmt::Bytes(block_, blockBytes_), blockOffset(number), header_);
  countImpossible_ = false;
  if (!judged.count) {
    if (judged.why == SalvageReason::kBadRecordCount && takePastImpossibleCount(number, inChain)) return true;
    if (judged.why == SalvageReason::kZeroedBlock && takePastZeroedHeader(number, inChain)) return true;
    reject(number, inChain, judged.why, judged.detail);
    return false;
  }
  const std::size_t present = (blockBytes_ - fmt::kBlockHeaderSize) / header_.recordSize;
  count_ = std::min(*judged.count, present);
  if (*judged.count > present) {
    const std::size_t missing = *judged.count - present;
    SalvageEntry entry;
    entry.reason = SalvageReason::kCutByFileEnd;
    entry.offset = blockOffset(number) + fmt::kBlockHeaderSize + present * header_.recordSize;
    entry.block = number;
    entry.slot = static_cast<std::uint32_t>(present);
    entry.records = static_cast<std::uint32_t>(missing);
    entry.length = static_cast<std::uint64_t>(missing) * header_.recordSize;
    entry.inChain = inChain;
    entry.detail = "the file ends after " + std::to_string(present) + " of its " +
                   std::to_string(*judged.count) + " records";
    entry.bytes.assign(block_ + (entry.offset - blockOffset(number)), block_ + blockBytes_);
    report_.add(std::move(entry));
  }
  stated_ = count_;
  const fmt::BlockHeader head = fmt::DecodeBlockHeader(fmt::Bytes(block_, blockBytes_));
  if (count_ == *judged.count && countShownDamaged(number, inChain, head, count_)) {
    count_ += RecordsPastCount(blockRecords(number), fmt::BlockCapacity(header_.blockSize(), header_.recordSize),
                               *values_);
  }
  screenBlock(number);
  return count_ > 0;
}

// Links that could be a block's of this file: neither names a block past
// its end. Bytes written over a block seldom give two such links.
bool TableReader::linksInFile(const fmt::BlockHeader& head) const {
  return head.next <= stats_.physicalBlocks && head.prev <= stats_.physicalBlocks;
}

// A block whose count no block can hold (not a multiple of the record
// size, past the block's capacity, negative) while its links could be a
// block's of this file: its count is damaged, not its records. The slots
// from the first that look like records (RecordsPastCount) are taken, each
// kept with doubt; the slots after them that hold anything but zero bytes
// (a fresh block's free space is zero) may have held records, and are
// counted as possibly lost. False when no slot looks like a record: the
// block is rejected then.
bool TableReader::takePastImpossibleCount(std::uint32_t number, bool inChain) {
  const fmt::BlockHeader head = fmt::DecodeBlockHeader(fmt::Bytes(block_, blockBytes_));
  if (!linksInFile(head)) return false;
  const std::size_t size = header_.recordSize;
  const std::size_t capacity = fmt::BlockCapacity(header_.blockSize(), size);
  const std::size_t taken = RecordsPastCount(blockRecords(number), capacity, *values_);
  if (taken == 0) return false;
  count_ = taken;
  countImpossible_ = true;
  pastCountWhy_ = "last record offset " + std::to_string(head.addDataSize) + " is " +
                  (head.addDataSize < 0 ? "negative"
                   : head.addDataSize % static_cast<std::int64_t>(size) != 0 ? "not a multiple of the record size"
                                                                               : "past the block's capacity");
  noteSlotsAfterTaken(number, inChain, taken);
  screenBlock(number);
  return count_ > 0;
}

// A block whose header and first record are zero bytes (or the first
// record's part in the header's sector) while a block with records links
// to it: a zeroed sector took its header and its first record. The records
// after them that look like records are taken with doubt; the first one is
// left out, counted.
bool TableReader::takePastZeroedHeader(std::uint32_t number, bool inChain) {
  const fmt::BlockHeader head = fmt::DecodeBlockHeader(fmt::Bytes(block_, blockBytes_));
  if (head.next != 0 || head.prev != 0 || head.addDataSize != 0 || !namedByLiveBlock(number)) return false;
  const std::size_t capacity = fmt::BlockCapacity(header_.blockSize(), header_.recordSize);
  BlockRecords records = blockRecords(number);
  records.count = 1;
  const std::size_t taken = RecordsPastCount(records, capacity, *values_);
  if (taken == 0) return false;
  count_ = 1 + taken;
  stated_ = 1;
  firstZeroed_ = true;
  pastCountWhy_ = "its header and first record are zero bytes while a block with records links to it";
  noteSlotsAfterTaken(number, inChain, count_);
  screenBlock(number);
  return true;
}

// The slots after the ones taken from a block whose count is damaged that
// are not zero bytes, and those the file's end cut off: records the block
// may have held, counted as such.
void TableReader::noteSlotsAfterTaken(std::uint32_t number, bool inChain, std::size_t takenEnd) {
  const std::size_t size = header_.recordSize;
  const std::size_t capacity = fmt::BlockCapacity(header_.blockSize(), size);
  const std::size_t present = std::min(capacity, (blockBytes_ - fmt::kBlockHeaderSize) / size);
  std::size_t used = takenEnd;
  for (std::size_t slot = takenEnd; slot < present; ++slot)
    if (!fmt::IsAllZero(fmt::Bytes(block_ + fmt::kBlockHeaderSize + slot * size, size))) used = slot + 1;
  // Slots the file's end cuts off may have held records too.
  const std::size_t mayHaveHeld = used - takenEnd + (capacity - std::max(present, takenEnd));
  if (mayHaveHeld == 0) return;
  const std::size_t taken = takenEnd - stated_;
  SalvageEntry entry;
  entry.reason = SalvageReason::kDamagedCount;
  entry.offset = blockOffset(number);
  entry.block = number;
  entry.slot = static_cast<std::uint32_t>(takenEnd);
  entry.records = 0;
  entry.inChain = inChain;
  entry.heldAtLeast = 0;
  entry.heldAtMost = static_cast<std::uint32_t>(mayHaveHeld);
  entry.length = blockBytes_;
  entry.detail = pastCountWhy_ + ": " + std::to_string(taken) + (taken == 1 ? " record" : " records") +
                 " that look like records taken with doubt; " + std::to_string(mayHaveHeld) +
                 (mayHaveHeld == 1 ? " slot after them" : " slots after them") + " may have held records";
  entry.bytes.assign(block_, block_ + blockBytes_);
  report_.add(std::move(entry));
}

// Whether the block's links show its count damaged, saying why in
// pastCountWhy_: a header of zero bytes (no links, one record) that a
// block with records links to, or no records in a block the chain reaches
// from a block before it (block 1 excepted: the engine never frees it).
bool TableReader::countShownDamaged(std::uint32_t number, bool inChain, const fmt::BlockHeader& head,
                                    std::size_t count) {
  if (head.next == 0 && head.prev == 0 && head.addDataSize == 0) {
    if (!namedByLiveBlock(number)) return false;
    pastCountWhy_ = "its header is all zero bytes while a block with records links to it";
    return true;
  }
  if (count == 0 && number != 1 && inChain && head.prev != 0) {
    pastCountWhy_ = "it claims no records while block " + std::to_string(head.prev) + " links to it";
    return true;
  }
  // Block 1 is never freed: when it loses its last record the engine
  // refills it from the block after it. Empty while it still links on to a
  // block, it lost its count.
  if (count == 0 && number == 1 && inChain && head.prev == 0 && head.next != 0 && head.next != number &&
      head.next <= stats_.physicalBlocks) {
    pastCountWhy_ = "block 1 claims no records while it links on to block " + std::to_string(head.next) +
                    " (the engine refills an emptied block 1 from the block after it)";
    return true;
  }
  return false;
}

// Whether a link of a block with records (other than the block itself)
// names block number. The first question reads every block's header once.
bool TableReader::namedByLiveBlock(std::uint32_t number) {
  if (!namedByLiveKnown_) {
    namedByLiveKnown_ = true;
    namedByLive_.assign(static_cast<std::size_t>(stats_.physicalBlocks) + 1, false);
    for (std::uint32_t n = 1; n <= stats_.physicalBlocks; ++n) {
      const BlockFacts facts = readFacts(n);
      if (facts.kind != BlockFacts::Kind::kData) continue;
      for (const std::uint32_t to : {std::uint32_t{facts.head.next}, std::uint32_t{facts.head.prev}})
        if (to != n && to < namedByLive_.size()) namedByLive_[to] = true;
    }
  }
  return number < namedByLive_.size() && namedByLive_[number];
}

// The records of block number as read, in the current count.
BlockRecords TableReader::blockRecords(std::uint32_t number) const {
  BlockRecords records;
  records.block = fmt::Bytes(block_, blockBytes_);
  records.offset = blockOffset(number);
  records.count = count_;
  records.recordSize = header_.recordSize;
  records.keySize = keySize_;
  records.fields = &header_.fields;
  return records;
}

void TableReader::screenBlock(std::uint32_t number) {
  BlockRecords records = blockRecords(number);
  records.after = bytesAfterBlock();
  records.nullSeen = &nullSeen_;
  ScreenRecords(records, *values_, &verdicts_);
  for (std::size_t slot = stated_; slot < count_; ++slot)
    if (verdicts_[slot] == SlotVerdict::kKeep) verdicts_[slot] = SlotVerdict::kPastCount;
  if (firstZeroed_ && count_ > 0) verdicts_[0] = SlotVerdict::kZeroedSector;
  noteNullFields();
  for (std::size_t slot = 0; slot < count_; ++slot) {
    const fmt::Bytes record(block_ + fmt::kBlockHeaderSize + slot * header_.recordSize, header_.recordSize);
    switch (verdicts_[slot]) {
      case SlotVerdict::kKeep: break;
      case SlotVerdict::kZeroedSector:
        noteRecord(SalvageReason::kZeroedSector, slot,
                   firstZeroed_ && slot == 0 ? "zero bytes, as the block's header before it"
                                             : "overlaps a 512-byte sector of zero bytes");
        break;
      case SlotVerdict::kImpossibleValue:
        noteRecord(SalvageReason::kImpossibleValue, slot, values_->describe(record, *values_->badField(record)));
        break;
      case SlotVerdict::kKeyOutOfOrder:
        noteRecord(SalvageReason::kKeyOutOfOrder, slot, "key not above the key of the record before it");
        break;
      case SlotVerdict::kZeroRun:
        noteRecord(SalvageReason::kZeroRun, slot, ZeroRunDetail(records, slot));
        break;
      case SlotVerdict::kZerosBesideDamage:
        noteRecord(SalvageReason::kZeroRun, slot, ZerosBesideDamageDetail(records, slot, verdicts_));
        break;
      case SlotVerdict::kPastCount:
        noteRecord(SalvageReason::kPastCount, slot,
                   countImpossible_
                       ? "in a block whose record count is damaged (" + pastCountWhy_ +
                             "); it looks like a record: a live record, or a stale copy of a deleted one"
                       : "past the block's count of " + std::to_string(stated_) +
                             (stated_ == 1 ? " record, " : " records, ") + "which looks damaged: " + pastCountWhy_ +
                             "; a live record, or a stale copy of a deleted one");
        break;
    }
  }
}

// Which fields the current block's records taken as they are show null:
// what a later block's zero runs are judged by. Stops looking once every
// field has been seen null.
void TableReader::noteNullFields() {
  for (std::size_t slot = 0; slot < count_ && nullUnseen_ > 0; ++slot) {
    if (verdicts_[slot] != SlotVerdict::kKeep) continue;
    const std::uint8_t* record = block_ + fmt::kBlockHeaderSize + slot * header_.recordSize;
    for (std::size_t i = 0; i < nullSeen_.size(); ++i) {
      const fmt::Field& field = header_.fields[i];
      if (nullSeen_[i] || field.width == 0 || field.offset + field.width > header_.recordSize) continue;
      // Most fields are not null, and say so in their first byte.
      if (record[field.offset] == 0 && fmt::IsAllZero(fmt::Bytes(record + field.offset, field.width))) {
        nullSeen_[i] = true;
        --nullUnseen_;
      }
    }
  }
}

// Up to a sector of the file's bytes after the current block: from the run
// that holds it, else read (once a run, for the run's last block).
fmt::Bytes TableReader::bytesAfterBlock() {
  const std::uint64_t end = blockOffset(current_) + blockBytes_;
  const std::uint64_t runEnd = runStart_ + runBytes_;
  if (end >= stats_.fileLength || end < runStart_) return {};
  if (runEnd >= end + kSectorSize || runEnd >= stats_.fileLength)
    return fmt::Bytes(run_.data() + (end - runStart_), static_cast<std::size_t>(std::min<std::uint64_t>(runEnd - end, kSectorSize)));
  after_.resize(kSectorSize);
  return fmt::Bytes(after_.data(), ReadAt(source_, end, after_.data(), kSectorSize));
}

bool TableReader::takeRecord(RecordView* record) {
  while (slot_ < count_) {
    const std::size_t slot = slot_++;
    const SlotVerdict verdict = verdicts_[slot];
    if (!Taken(verdict)) continue;
    const std::size_t size = header_.recordSize;
    record->bytes = fmt::Bytes(block_ + fmt::kBlockHeaderSize + slot * size, size);
    record->origin = {current_, static_cast<std::uint32_t>(slot),
                      phase_ == Phase::kChain ? RecordSource::kChain : RecordSource::kOrphan};
    if (phase_ != Phase::kChain) ++stats_.orphanRecords;
    ++report_.recordsRead;
    return true;
  }
  return false;
}

bool TableReader::next(RecordView* record) {
  for (;;) {
    if (takeRecord(record)) return true;
    switch (phase_) {
      case Phase::kChain:
        if (!enterNextChainBlock()) {
          phase_ = Phase::kRest;
          count_ = 0;
          planRest();
        }
        break;
      case Phase::kRest:
        if (!enterNextRestBlock()) finish();
        break;
      case Phase::kDone:
        return false;
    }
  }
}

void TableReader::finish() {
  phase_ = Phase::kDone;
  stats_.complete = true;
  count_ = 0;
  complete_ = report_;
  reportProgress(true);
}

void TableReader::reportProgress(bool finished) {
  nextReport_ = stats_.bytesRead + kReadProgressStep;
  if (ReadProgressWanted())
    ReportReadProgress({path_, stats_.fileLength, stats_.bytesRead, report_.recordsRead, finished});
}

BlobValue TableReader::readBlob(fmt::Bytes record, std::size_t fieldIndex) {
  const fmt::Field& field = header_.fields.at(fieldIndex);
  if (!fmt::IsBlobType(field.type) || record.size() < field.offset + field.width)
    throw DatabaseError("field " + std::to_string(fieldIndex + 1) + " is not a blob field");
  return blobs_.read(record.subspan(field.offset, field.width), field.type);
}

}  // namespace goodsfix::engine
