// The reader on a block whose record count was damaged smaller: the
// records past the count are kept, flagged, where the block's links show
// the count wrong; past a count nothing shows wrong the bytes are free
// space, stale or zero, and the table reads whole without a word.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tables/check.h"
#include "tables/completion_message.h"
#include "tables/engine/table_reader.h"
#include "tables/format/field_codec.h"
#include "tables/repair.h"
#include "tests/support/memory_source.h"
#include "tests/support/samples.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_dir.h"

namespace goodsfix::engine {
namespace {

using testing::TableFixture;

struct Read {
  std::vector<int> ids;
  SalvageReport report;
};

Read ReadAll(const std::string& bytes) {
  MemorySource table = testing::InMemory(bytes);
  TableReader reader(table, nullptr);
  Read read;
  RecordView record;
  while (reader.next(&record)) {
    const auto id = record.bytes.subspan(0, 4);
    read.ids.push_back(format::IsAllZero(id) ? 0 : static_cast<int>(format::DecodeInteger(id)));
  }
  read.report = reader.salvage();
  return read;
}

constexpr std::size_t kHeader = 0x800;
constexpr std::size_t kBlock = 1024;
constexpr int kRecordSize = 12;  // the fixture's default fields: I and A8

std::vector<int> Range(int from, int to) {
  std::vector<int> ids;
  for (int i = from; i <= to; ++i) ids.push_back(i);
  return ids;
}

// Five blocks of four records: ids 1..20. Block 3 holds 9..12.
TableFixture FiveBlocks() {
  TableFixture t;
  for (int b = 0; b < 5; ++b) t.addBlock({4 * b + 1, 4 * b + 2, 4 * b + 3, 4 * b + 4});
  return t;
}

// Sets block n's addDataSize.
std::string WithCount(std::string file, int n, int addDataSize) {
  const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(addDataSize));
  file[kHeader + (n - 1) * kBlock + 4] = static_cast<char>(v & 0xFF);
  file[kHeader + (n - 1) * kBlock + 5] = static_cast<char>(v >> 8);
  return file;
}

struct CountCase {
  const char* name;
  std::function<std::string()> make;
  std::vector<int> ids;            // the records read, in order
  std::uint64_t pastCount;         // of them, flagged as lying past a damaged count
};

class DamagedCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(DamagedCount, KeepsTheRecordsPastItFlagged) {
  const Read read = ReadAll(GetParam().make());
  EXPECT_EQ(read.ids, GetParam().ids);
  EXPECT_EQ(read.report.count(SalvageReason::kPastCount), GetParam().pastCount);
  EXPECT_EQ(read.report.recordsRejected(), 0u);
  EXPECT_EQ(read.report.recordsDoubtful() > 0, GetParam().pastCount > 0);
  for (const SalvageEntry& e : read.report.entries)
    if (e.reason == SalvageReason::kPastCount) {
      EXPECT_EQ(e.bytes.size(), static_cast<std::size_t>(kRecordSize)) << e.detail;
      EXPECT_NE(e.detail.find("damaged"), std::string::npos) << e.detail;
    }
}

const CountCase kCases[] = {
    // A header of zero bytes: the block keeps its first record by its
    // count of one, while blocks 2 and 4 still link to it.
    {"HeaderZeroed",
     [] {
       std::string f = FiveBlocks().bytes();
       f.replace(kHeader + 2 * kBlock, 6, std::string(6, '\0'));
       return f;
     },
     Range(1, 20), 3},
    {"FirstBlockHeaderZeroed",
     [] {
       std::string f = FiveBlocks().bytes();
       f.replace(kHeader, 6, std::string(6, '\0'));
       return f;
     },
     Range(1, 20), 3},
    // No records, yet block 2 links to it and it links back: the engine
    // frees a block that loses its last record.
    {"CountNegative", [] { return WithCount(FiveBlocks().bytes(), 3, -kRecordSize); }, Range(1, 20), 4},
    {"LastBlockCountNegative", [] { return WithCount(FiveBlocks().bytes(), 5, -kRecordSize); }, Range(1, 20), 4},
    // A zeroed header over a block whose tail after its four records holds
    // a stale copy of one of them: the copy ends what is taken.
    {"HeaderZeroedStaleCopyAfterTheRecords",
     [] {
       TableFixture t = FiveBlocks();
       t.blocks[2].staleTail = {t.record(10, "r10")};
       std::string f = t.bytes();
       f.replace(kHeader + 2 * kBlock, 6, std::string(6, '\0'));
       return f;
     },
     Range(1, 20), 3},
};

INSTANTIATE_TEST_SUITE_P(Cases, DamagedCount, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

// Counts nothing shows wrong: the bytes past them are free space, however
// much they look like records, and the table reads without a doubt.
struct FreeSpaceCase {
  const char* name;
  std::function<std::string()> make;
  std::vector<int> ids;
};

class StaleFreeSpace : public ::testing::TestWithParam<FreeSpaceCase> {};

TEST_P(StaleFreeSpace, GivesNoWarning) {
  const Read read = ReadAll(GetParam().make());
  EXPECT_EQ(read.ids, GetParam().ids);
  EXPECT_FALSE(read.report.doubtful());
  EXPECT_FALSE(read.report.lostSomething());
}

const FreeSpaceCase kFreeSpace[] = {
    // A deleted last record left in place, and the copy a deletion in the
    // middle leaves: records in every way but the count.
    {"DeletedRecordsInTheTail",
     [] {
       TableFixture t;
       t.addBlock({1, 2, 3});
       t.addBlock({4, 5});
       t.blocks[0].staleTail = {t.record(99, "deleted")};
       t.blocks[1].staleTail = {t.record(5, "r5"), t.record(6, "r6")};
       return t.bytes();
     },
     Range(1, 5)},
    // The only block of a one-record table has a header of zero bytes.
    {"OneRecordTableWithStaleTail",
     [] {
       TableFixture t;
       t.addBlock({1});
       t.blocks[0].staleTail = {t.record(2, "gone"), t.record(3, "gone")};
       return t.bytes();
     },
     {1}},
    // Block 1 is never freed: emptied, it stays the chain's first block.
    {"EmptiedFirstBlock",
     [] {
       TableFixture t;
       t.addBlock({});
       t.addBlock({4, 5});
       t.blocks[0].addDataSize = static_cast<std::int16_t>(-kRecordSize);
       t.blocks[0].staleTail = {t.record(1, "r1"), t.record(2, "r2")};
       return t.bytes();
     },
     {4, 5}},
    // A free block off the chain keeps its old records.
    {"FreeBlockWithOldRecords",
     [] {
       TableFixture t;
       t.addBlock({1, 2});
       t.addBlock({});
       t.blocks[0].next = 0;
       t.blocks[1].next = 0;
       t.blocks[1].prev = 1;
       t.blocks[1].addDataSize = static_cast<std::int16_t>(-kRecordSize);
       t.blocks[1].staleTail = {t.record(7, "old"), t.record(8, "old")};
       return t.bytes();
     },
     {1, 2}},
};

INSTANTIATE_TEST_SUITE_P(Cases, StaleFreeSpace, ::testing::ValuesIn(kFreeSpace),
                         [](const auto& param) { return std::string(param.param.name); });

// A count one to three records short, on a block whose links are whole,
// cannot be told from records deleted from the block's end: the engine
// leaves them in place, and real tables are full of such tails. The
// records past it are not taken, and nothing claims them.
TEST(ShortCount, IsTakenAsTheBlocksCount) {
  for (int k = 1; k <= 3; ++k) {
    const Read read = ReadAll(WithCount(FiveBlocks().bytes(), 3, (3 - k) * kRecordSize));
    std::vector<int> ids = Range(1, 8);
    for (int i = 9; i <= 12 - k; ++i) ids.push_back(i);
    for (int i = 13; i <= 20; ++i) ids.push_back(i);
    EXPECT_EQ(read.ids, ids) << k << " short";
    EXPECT_EQ(read.report.count(SalvageReason::kPastCount), 0u) << k << " short";
  }
}

// The repair of a table whose block 3 lost its count (its first 300 bytes
// damaged as well): every record comes back, the message warns of the
// records in doubt, and the check calls the damaged table damaged; the
// undamaged table with stale tails repairs without a word and checks ok.
TEST(DamagedCountRepair, WarnsAndTheCheckAgrees) {
  struct Case {
    const char* name;
    std::function<std::string()> make;
    bool doubt;
  };
  const Case cases[] = {
      {"header zeroed",
       [] {
         std::string f = FiveBlocks().bytes();
         f.replace(kHeader + 2 * kBlock, 6, std::string(6, '\0'));
         return f;
       },
       true},
      {"count negative", [] { return WithCount(FiveBlocks().bytes(), 3, -kRecordSize); }, true},
      {"stale tails, undamaged",
       [] {
         TableFixture t = FiveBlocks();
         t.blocks[2].records.pop_back();
         t.blocks[2].staleTail = {t.record(12, "r12")};
         t.blocks[3].staleTail = {t.record(16, "r16")};
         return t.bytes();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const std::string damaged = c.make();
    testing::WriteFileBytes(dir.file("own.db"), damaged);
    std::string grafted = damaged;
    grafted.replace(0, 300, std::string(300, '\0'));
    testing::WriteFileBytes(dir.file("d.db"), grafted);
    FiveBlocks().write(dir.file("i.db"));
    const RepairOutcome outcome = RepairTable(dir.file("d.db"), dir.file("i.db"), dir.file("r.db"));
    EXPECT_EQ(outcome.salvage.recordsCopied, c.doubt ? 20u : 19u);
    EXPECT_EQ(outcome.result(), c.doubt ? RepairResult::kDoubtful : RepairResult::kWhole) << outcome.message;
    EXPECT_EQ(outcome.message.find(kLossMark) != std::string::npos, c.doubt) << outcome.message;
    const TableVerdict verdict = CheckTable(dir.file("own.db"));
    std::string reasons;
    for (const std::string& r : verdict.reasons) reasons += r + "; ";
    EXPECT_EQ(verdict.status, c.doubt ? TableVerdict::Status::kDamaged : TableVerdict::Status::kOk) << reasons;
  }
}

}  // namespace
}  // namespace goodsfix::engine
