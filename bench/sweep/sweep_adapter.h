// Everything the salvage sweep asks of the product, in one place: a table's
// records with the place each was read from, the values of its blob fields,
// emptying a table, the header counters of a packed table, the repair with
// its salvage account and completion message, and the check's verdict.
//
// The rest of the sweep sees only the plain types below; when the
// operations' outcome types change, only sweep_adapter.cpp follows them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace goodsfix::sweep {

struct BlobField {
  std::size_t offset = 0;  // in a record
  std::size_t width = 0;   // leader and descriptor
  std::uint8_t type = 0;
};

// The geometry of a table, from its header.
struct TableShape {
  std::size_t headerSize = 0;
  std::size_t blockSize = 0;
  std::size_t recordSize = 0;
  bool keyed = false;
  std::vector<BlobField> blobs;

  std::size_t capacity() const;
  std::uint64_t blockOffset(std::uint32_t block) const;
  // Blocks a file of length bytes holds (a partial last one with room for a
  // block header included).
  std::uint32_t physicalBlocks(std::uint64_t length) const;
};

struct PlacedRecord {
  std::uint32_t block = 0;   // 1-based
  std::uint32_t slot = 0;    // 0-based
  std::uint64_t offset = 0;  // of the record in the file
  std::vector<std::uint8_t> bytes;
};

struct TableRead {
  TableShape shape;
  std::vector<PlacedRecord> records;  // in table order
};

// Reads every record of the table with our reader. Throws std::runtime_error
// when the reader refuses the table (encrypted, a header that does not hold
// together).
TableRead ReadTable(const std::string& path);

// The values of a record's blob fields, each as a short digest ("-" empty,
// "?" unreadable, else length and FNV-1a 64 of the value), read through the
// .MB beside tablePath.
class BlobDigests {
 public:
  BlobDigests(const std::string& tablePath, const TableShape& shape);
  ~BlobDigests();
  BlobDigests(const BlobDigests&) = delete;
  BlobDigests& operator=(const BlobDigests&) = delete;
  std::string of(const std::uint8_t* record);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The path of the blob file the engine keeps beside a table.
std::string BlobFileOf(const std::string& table);
// The blob file found beside a table in any spelling; empty when none.
std::string FindBlobFileOf(const std::string& table);

// Empties the table through the engine, as the repair's DELETE does.
void EmptyTable(const std::string& path);

// Sets the header counters of a table packed into blocks 1..blocks in order.
void SetPackedCounters(std::vector<std::uint8_t>& header, std::uint32_t records,
                       std::uint16_t blocks);

// One repair, as the window runs it.
struct RepairRun {
  bool refused = false;
  std::string error;    // the refusal's message
  std::string message;  // the completion message
  bool warns = false;   // the message tells of a loss or a doubt
  // The salvage account says something was left out, set aside or kept
  // with doubt.
  bool lossOrDoubt = false;
  // The same, blob values aside.
  bool recordLossOrDoubt = false;
  // The message tells of damage the repair met and mended at no cost
  // (links between blocks, the header past the graft), with no warning.
  bool toldMended = false;
  // Records the account counts as left out or set aside (records of a
  // block rejected whole only where the account gives their number).
  std::uint64_t recordsReportedLost = 0;
  std::uint64_t recordsDoubtful = 0;
  // The records kept with doubt: a record's file offset and length, or a
  // whole block's (every record it holds is doubtful then).
  struct Doubt {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
    bool wholeBlock = false;
  };
  std::vector<Doubt> doubts;
  // The account's counts in a few words, for the sweep's log.
  std::string summary;
};

RepairRun RunRepair(const std::string& damaged, const std::string& intact, const std::string& result);

enum class CheckVerdict { kOk, kDamaged, kUnreadable };
struct CheckRun {
  CheckVerdict verdict = CheckVerdict::kOk;
  std::string firstReason;
};
// `pxtool check` on one table.
CheckRun RunCheck(const std::string& path);

}  // namespace goodsfix::sweep
