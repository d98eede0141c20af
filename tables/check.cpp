#include "tables/check.h"

#include <algorithm>
#include <optional>

#include "tables/engine/engine_error.h"
#include "tables/engine/key_order.h"
#include "tables/engine/table_family.h"
#include "tables/engine/table_reader.h"
#include "tables/escaped_text.h"
#include "tables/index_match.h"
#include "tables/scan_findings.h"
#include "tables/structure/byte_reader.h"
#include "tables/structure/geometry.h"

namespace goodsfix {

namespace fmt = goodsfix::format;

namespace {

// The first unreadable blob value and how many there are.
class BlobCheck {
 public:
  explicit BlobCheck(const fmt::TableHeader& header) {
    for (std::size_t i = 0; i < header.fields.size(); ++i)
      if (fmt::IsBlobType(header.fields[i].type)) blobFields_.push_back(i);
  }

  void add(engine::TableReader& reader, const engine::RecordView& record) {
    const auto& fields = reader.header().fields;
    for (std::size_t i : blobFields_) {
      const engine::BlobValue value = reader.readBlob(record.bytes, i);
      if (value.status != engine::BlobValue::Status::kUnreadable) continue;
      if (unreadable_++ == 0) {
        first_ = "field " + EscapeText(fields[i].name) +
                 " of record " + std::to_string(record.origin.slot + 1) + " in block " +
                 std::to_string(record.origin.block) + ": " + value.problem;
        missing_ = engine::FindBlobFile(reader.path()).empty();
      }
    }
  }

  void addReasons(std::vector<std::string>& reasons) const {
    if (unreadable_ == 0) return;
    const std::string count = std::to_string(unreadable_) + (unreadable_ == 1 ? " blob value" : " blob values");
    if (missing_) reasons.push_back("the .MB is missing: " + count + " cannot be read");
    else reasons.push_back(count + " cannot be read from the .MB (the first, " + first_ + ")");
  }

 private:
  std::vector<std::size_t> blobFields_;
  std::uint64_t unreadable_ = 0;
  std::string first_;
  bool missing_ = false;
};

// The data blocks in the order read, each with its first record's key.
class BlockList {
 public:
  explicit BlockList(const fmt::TableHeader& header) : keySize_(engine::KeyLayoutOf(header).size) {}
  void add(const engine::RecordView& record) {
    if (blocks_.empty() || blocks_.back().block != record.origin.block) {
      const auto key = record.bytes.subspan(0, keySize_);
      blocks_.push_back({record.origin.block, 0, {key.begin(), key.end()}});
    }
    ++blocks_.back().records;
  }
  const std::vector<DataBlockSummary>& blocks() const { return blocks_; }

 private:
  std::size_t keySize_;
  std::vector<DataBlockSummary> blocks_;
};

// Records of a keyed table whose keys order bytewise, in the order read:
// each key above the one before it. A key at or below the one before is out
// of key order (or repeats it): the engine finds no record there.
class KeyOrderCheck {
 public:
  explicit KeyOrderCheck(const fmt::TableHeader& header) {
    const engine::KeyLayout key = engine::KeyLayoutOf(header);
    if (header.keyed() && header.primaryKeyFields > 0 && key.bytewiseOrder) size_ = key.size;
  }

  void add(const engine::RecordView& record) {
    if (size_ == 0 || record.bytes.size() < size_) return;
    const auto key = record.bytes.first(size_);
    if (!last_.empty() && engine::CompareKeys(key, fmt::Bytes(last_.data(), last_.size())) <= 0 && out_++ == 0)
      first_ = "record " + std::to_string(record.origin.slot + 1) + " in block " + std::to_string(record.origin.block);
    last_.assign(key.begin(), key.end());
  }

  void addReasons(std::vector<std::string>& reasons) const {
    if (out_ == 0) return;
    reasons.push_back(std::to_string(out_) + (out_ == 1 ? " record is" : " records are") +
                      " out of key order (the first, " + first_ + ")");
  }

 private:
  std::size_t size_ = 0;
  std::vector<std::uint8_t> last_;
  std::uint64_t out_ = 0;
  std::string first_;
};

// The engine's lines of a refusal, without the file's name.
std::vector<std::string> RefusalLines(const engine::EngineError& e) {
  std::vector<std::string> lines;
  for (const auto& line : e.lines())
    if (line.rfind("File: ", 0) != 0 && line.rfind("Table: ", 0) != 0) lines.push_back(line);
  return lines;
}

// Paradox files that are no table but carry a header of the same fixed
// part: the primary index (1) and the secondary indexes (3 to 8).
bool NamesAnotherParadoxFile(fmt::Bytes head) {
  if (head.size() < fmt::kFixedHeaderSize) return false;
  const fmt::TableHeader h = fmt::DecodeFixedHeader(head);
  const bool index = h.fileType == 1 || (h.fileType >= 3 && h.fileType <= 8);
  return index && h.fileVersionID >= fmt::kMinVersion && h.fileVersionID <= fmt::kMaxVersion &&
         fmt::IsBlockSizeCode(h.maxTableSize);
}

// Where a header the engine refuses lies in front of blocks that still hold
// together as a table's (links that name each other, record byte counts a
// block can hold): only the header is damaged, and the records are there
// for a repair to take. Nothing when no block reads as one, when the file
// is another kind of Paradox file, or when it cannot be read.
std::optional<structure::Geometry> BlocksBehindHeader(const std::string& path) {
  try {
    const auto file = structure::OpenFileReader(path);
    const std::uint64_t length = file->size();
    const std::vector<std::uint8_t> prefix =
        file->read(0, static_cast<std::size_t>(std::min<std::uint64_t>(length, structure::kGeometryPrefix)));
    if (NamesAnotherParadoxFile(prefix)) return std::nullopt;
    return structure::FindGeometry(prefix, length);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void JudgeRefusal(const engine::EngineError& e, TableVerdict& check) {
  check.status = TableVerdict::Status::kUnreadable;
  if (e.code() == engine::code::kNotSufficientTableRights) {
    check.reasons = {"encrypted (password protected)"};
    return;
  }
  check.reasons = RefusalLines(e);
  if (e.code() != engine::code::kHeaderCorrupt) return;
  const auto blocks = BlocksBehindHeader(check.path);
  if (!blocks) return;
  check.status = TableVerdict::Status::kDamaged;
  // The engine's first line only says that the header is corrupt.
  if (!check.reasons.empty()) check.reasons.erase(check.reasons.begin());
  check.reasons.insert(check.reasons.begin(), "header damaged: repair it, with an intact table of the same structure or without one");
  std::string found = std::to_string(blocks->blocks) + (blocks->blocks == 1 ? " data block of " : " data blocks of ") +
                      std::to_string(blocks->blockSize) + " bytes from offset " + std::to_string(blocks->headerSize) +
                      " read as a table's";
  if (blocks->linkedPairs > 0)
    found += " (" + std::to_string(blocks->linkedPairs) + (blocks->linkedPairs == 1 ? " link agrees)" : " links agree)");
  check.reasons.push_back(std::move(found));
}

// Reasons are items of a list: none ends with a full stop of its own.
void DropFullStops(std::vector<std::string>& reasons) {
  for (std::string& reason : reasons)
    if (reason.size() > 1 && reason.back() == '.' && reason[reason.size() - 2] != '.') reason.pop_back();
}

void ReadAndJudge(engine::TableReader& reader, TableVerdict& check) {
  const fmt::TableHeader& header = reader.header();
  const bool keyed = header.keyed() && header.primaryKeyFields > 0;
  BlockList blocks(header);
  BlobCheck blobs(header);
  KeyOrderCheck order(header);
  engine::RecordView record;
  while (reader.next(&record)) {
    if (keyed) blocks.add(record);
    order.add(record);
    blobs.add(reader, record);
  }
  check.reasons = HeaderDisagreements(reader);
  for (auto& reason : ChainFindings(reader.stats())) check.reasons.push_back(std::move(reason));
  for (auto& reason : SalvageFindings(reader.salvage())) check.reasons.push_back(std::move(reason));
  order.addReasons(check.reasons);
  if (keyed) {
    const std::string index = engine::FindPrimaryIndex(reader.path());
    if (!index.empty())
      for (auto& reason : CompareIndex(index, header, blocks.blocks())) check.reasons.push_back(reason);
  }
  blobs.addReasons(check.reasons);
}

}  // namespace

const char* StatusName(TableVerdict::Status status) {
  switch (status) {
    case TableVerdict::Status::kOk: return "ok";
    case TableVerdict::Status::kDamaged: return "damaged";
    case TableVerdict::Status::kUnreadable: return "unreadable";
  }
  return "?";
}

TableVerdict CheckTable(const std::string& path) {
  TableVerdict check;
  check.path = path;
  try {
    engine::TableReader reader(path);
    ReadAndJudge(reader, check);
    check.status = check.reasons.empty() ? TableVerdict::Status::kOk : TableVerdict::Status::kDamaged;
  } catch (const engine::EngineError& e) {
    JudgeRefusal(e, check);
  } catch (const std::exception& e) {
    check.status = TableVerdict::Status::kUnreadable;
    check.reasons = {e.what()};
  }
  DropFullStops(check.reasons);
  return check;
}

}  // namespace goodsfix
