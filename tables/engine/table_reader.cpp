#include "tables/engine/table_reader.h"

#include <algorithm>
#include <utility>

#include "tables/engine/engine_error.h"
#include "tables/engine/header_read.h"
#include "tables/engine/read_progress.h"
#include "tables/format/data_block.h"

namespace goodsfix::engine {

namespace fmt = goodsfix::format;

namespace {

[[noreturn]] void ThrowHeaderCorrupt(const std::string& path, const std::string& what) {
  throw EngineError(code::kHeaderCorrupt, {FileContext(path), what});
}

// Reads n bytes at offset (fewer at the end of the file); a failing system
// call becomes the engine's read failure.
std::size_t ReadAt(platform::File& file, std::uint64_t offset, std::uint8_t* buffer,
                   std::size_t n) {
  try {
    return file.readAt(offset, buffer, n);
  } catch (const platform::SystemError& e) {
    throw EngineError(code::kReadError, {FileContext(file.path()), e.systemText()});
  }
}

platform::File OpenTable(const std::string& path) {
  if (!platform::FileExists(path)) throw EngineError(code::kNoSuchTable, {TableContext(path)});
  try {
    return platform::File::Open(path, platform::OpenMode::kRead);
  } catch (const platform::SystemError& e) {
    throw EngineError(code::kFileNoAccess, {FileContext(path), e.systemText()});
  }
}

}  // namespace

TableReader::TableReader(const std::string& path)
    : path_(path), file_(OpenTable(path)), blobs_(path) {
  readHeader();
  rewind();
}

TableReader::~TableReader() = default;

void TableReader::readHeader() {
  fmt::HeaderVerdict verdict;
  try {
    stats_.fileLength = file_.size();
    verdict = ReadTableHeader(file_, stats_.fileLength);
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
  nextReport_ = kReadProgressStep;
  const std::size_t blockSize = header_.blockSize();
  const std::uint64_t data = length - header_.headerSize;
  std::uint64_t physical = data / blockSize;
  const std::uint64_t rest = data % blockSize;
  stats_.partialLastBlock = rest >= fmt::kBlockHeaderSize;
  if (stats_.partialLastBlock) ++physical;
  if (physical > fmt::kMaxBlocks) {
    stats_.blocksBeyondLimit = static_cast<std::uint32_t>(physical - fmt::kMaxBlocks);
    stats_.partialLastBlock = false;
    physical = fmt::kMaxBlocks;
  }
  stats_.physicalBlocks = static_cast<std::uint32_t>(physical);
  block_.assign(blockSize, 0);
  blockBytes_ = 0;
  visited_.assign(physical + 1, false);
  phase_ = Phase::kChain;
  current_ = 0;
  chainPrev_ = 0;
  chainNext_ = 0;  // chosen when the chain is entered
  orphanCursor_ = 0;
  orphanPending_ = 0;
  chainBreak_ = 0;
  slot_ = 0;
  count_ = 0;
}

bool TableReader::loadBlock(std::uint32_t number) {
  const std::uint64_t offset = fmt::BlockOffset(header_.headerSize, header_.blockSize(), number);
  const std::uint64_t left = stats_.fileLength > offset ? stats_.fileLength - offset : 0;
  const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(left, block_.size()));
  blockBytes_ = ReadAt(file_, offset, block_.data(), want);
  current_ = number;
  stats_.bytesRead += blockBytes_;
  if (stats_.bytesRead >= nextReport_) reportProgress(false);
  return blockBytes_ >= fmt::kBlockHeaderSize;
}

void TableReader::reject(std::uint32_t number, bool inChain, std::string reason) {
  ++stats_.blocksRejected;
  if (stats_.rejected.size() < ScanStats::kMaxRejectedListed)
    stats_.rejected.push_back({number, inChain, std::move(reason)});
}

void TableReader::endChain(std::string reason) {
  if (stats_.chainEnd.empty()) stats_.chainEnd = std::move(reason);
}

void TableReader::takeRecordCount(std::uint32_t number, bool inChain) {
  slot_ = 0;
  count_ = 0;
  if (blockBytes_ < fmt::kBlockHeaderSize) {
    reject(number, inChain, "no room for a block header");
    return;
  }
  const fmt::BlockHeader head = fmt::DecodeBlockHeader(fmt::Bytes(block_.data(), blockBytes_));
  const std::size_t recordSize = header_.recordSize;
  const auto count = fmt::RecordsInBlock(head.addDataSize, recordSize,
                                         fmt::BlockCapacity(header_.blockSize(), recordSize));
  if (!count) {
    reject(number, inChain,
           "last record offset " + std::to_string(head.addDataSize) + " is not a record count");
    return;
  }
  const std::size_t present = (blockBytes_ - fmt::kBlockHeaderSize) / recordSize;
  if (*count > present) {
    stats_.recordsCutOff += *count - present;
    reject(number, inChain,
           "the file ends after " + std::to_string(present) + " of its " +
               std::to_string(*count) + " records");
  }
  count_ = std::min(*count, present);
}

std::optional<fmt::BlockHeader> TableReader::readBlockHeader(std::uint32_t number) {
  std::uint8_t bytes[fmt::kBlockHeaderSize];
  const std::uint64_t offset = fmt::BlockOffset(header_.headerSize, header_.blockSize(), number);
  if (ReadAt(file_, offset, bytes, sizeof bytes) != sizeof bytes) return std::nullopt;
  return fmt::DecodeBlockHeader(fmt::Bytes(bytes, sizeof bytes));
}

bool TableReader::enterNextChainBlock() {
  if (chainPrev_ == 0 && stats_.chainEnd.empty()) chainNext_ = chooseChainHead();
  const std::uint32_t number = chainNext_;
  if (number == 0) {
    endChain("end of chain");
    return false;
  }
  const std::string from = chainPrev_ == 0 ? std::string("the header")
                                            : "block " + std::to_string(chainPrev_);
  if (number > stats_.physicalBlocks) {
    endChain(from + " links to block " + std::to_string(number) + ", beyond the file's " +
             std::to_string(stats_.physicalBlocks) + " blocks");
    return false;
  }
  if (visited_[number]) {
    endChain("loop: " + from + " links back to block " + std::to_string(number));
    return false;
  }
  if (!loadBlock(number)) {
    endChain("block " + std::to_string(number) + " cannot be read");
    return false;
  }
  const fmt::BlockHeader head = fmt::DecodeBlockHeader(fmt::Bytes(block_.data(), blockBytes_));
  if (head.prev != chainPrev_) {
    orphanPending_ = number;  // the last link named it: its records come next
    chainBreak_ = number;
    endChain("block " + std::to_string(number) + " links back to block " +
             std::to_string(head.prev) + ", not to " + std::to_string(chainPrev_));
    return false;
  }
  visited_[number] = true;
  ++stats_.chainBlocks;
  if (stats_.firstChainBlock == 0) stats_.firstChainBlock = number;
  stats_.lastChainBlock = number;
  chainPrev_ = number;
  chainNext_ = head.next;
  takeRecordCount(number, true);
  return true;
}

std::uint32_t TableReader::nextOrphanCandidate() {
  const std::uint32_t pending = orphanPending_;
  orphanPending_ = 0;
  if (pending != 0 && pending <= stats_.physicalBlocks && !visited_[pending]) return pending;
  while (orphanCursor_ < stats_.physicalBlocks) {
    const std::uint32_t number = ++orphanCursor_;
    if (!visited_[number]) return number;
  }
  return 0;
}

bool TableReader::enterNextOrphanBlock() {
  for (std::uint32_t number = nextOrphanCandidate(); number != 0; number = nextOrphanCandidate()) {
    visited_[number] = true;
    const std::uint32_t rejectedBefore = stats_.blocksRejected;
    loadBlock(number);
    takeRecordCount(number, false);
    followFragment(number);
    if (number == chainBreak_) {
      chainBreak_ = 0;
      if (orphanPending_ == 0) orphanPending_ = findSuccessor(number);
    }
    if (count_ > 0) {
      ++stats_.orphanBlocksRead;
      return true;
    }
    if (stats_.blocksRejected == rejectedBefore) ++stats_.emptyBlocks;
  }
  return false;
}

bool TableReader::next(RecordView* record) {
  for (;;) {
    if (slot_ < count_) {
      const std::size_t size = header_.recordSize;
      const std::size_t at = fmt::kBlockHeaderSize + slot_ * size;
      record->bytes = fmt::Bytes(block_.data() + at, size);
      record->origin = {current_, static_cast<std::uint32_t>(slot_),
                        phase_ == Phase::kChain ? RecordSource::kChain : RecordSource::kOrphan};
      ++(phase_ == Phase::kChain ? stats_.chainRecords : stats_.orphanRecords);
      ++slot_;
      return true;
    }
    switch (phase_) {
      case Phase::kChain:
        if (!enterNextChainBlock()) {
          phase_ = Phase::kOrphans;
          count_ = 0;
        }
        break;
      case Phase::kOrphans:
        if (!enterNextOrphanBlock()) {
          phase_ = Phase::kDone;
          stats_.complete = true;
          count_ = 0;
          reportProgress(true);
        }
        break;
      case Phase::kDone:
        return false;
    }
  }
}

void TableReader::reportProgress(bool finished) {
  nextReport_ = stats_.bytesRead + kReadProgressStep;
  if (ReadProgressWanted())
    ReportReadProgress({path_, stats_.fileLength, stats_.bytesRead, stats_.recordsRead(), finished});
}

BlobValue TableReader::readBlob(fmt::Bytes record, std::size_t fieldIndex) {
  const fmt::Field& field = header_.fields.at(fieldIndex);
  if (!fmt::IsBlobType(field.type) || record.size() < field.offset + field.width)
    throw DatabaseError("field " + std::to_string(fieldIndex + 1) + " is not a blob field");
  return blobs_.read(record.subspan(field.offset, field.width), field.type);
}

}  // namespace goodsfix::engine
