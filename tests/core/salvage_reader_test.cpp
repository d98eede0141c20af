// The reader on damage beyond the header: what it keeps, in which order,
// and what its salvage report says it left out.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tables/engine/engine_error.h"
#include "tables/engine/table_reader.h"
#include "tests/support/memory_source.h"
#include "tests/support/table_fixture.h"
#include "tests/support/samples.h"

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

// Five blocks of three records: ids 1..15.
TableFixture FiveBlocks() {
  TableFixture t;
  for (int b = 0; b < 5; ++b) t.addBlock({3 * b + 1, 3 * b + 2, 3 * b + 3});
  return t;
}

std::vector<int> Ids(std::initializer_list<int> blocks) {
  std::vector<int> ids;
  for (int b : blocks)
    for (int i = 1; i <= 3; ++i) ids.push_back(3 * (b - 1) + i);
  return ids;
}

constexpr std::size_t kHeader = 0x800;
constexpr std::size_t kBlock = 1024;

std::string Block(const std::string& file, int n) { return file.substr(kHeader + (n - 1) * kBlock, kBlock); }
void PutBlock(std::string& file, int n, const std::string& block) { file.replace(kHeader + (n - 1) * kBlock, kBlock, block); }

struct SalvageCase {
  const char* name;
  std::function<std::string()> make;
  std::vector<int> ids;
  SalvageReason reason;  // what the report must count
  std::uint64_t count;
};

class SalvagedRecords : public ::testing::TestWithParam<SalvageCase> {};

TEST_P(SalvagedRecords, KeepsTheRecordsOfTheUntouchedBlocksInOrder) {
  const Read read = ReadAll(GetParam().make());
  EXPECT_EQ(read.ids, GetParam().ids);
  EXPECT_EQ(read.report.count(GetParam().reason), GetParam().count);
}

const SalvageCase kCases[] = {
    {"ZeroedBlock",
     [] {
       std::string f = FiveBlocks().bytes();
       PutBlock(f, 3, std::string(kBlock, '\0'));
       return f;
     },
     Ids({1, 2, 4, 5}), SalvageReason::kZeroedBlock, 1},
    {"FirstBlockHeaderDestroyed",
     [] {
       std::string f = FiveBlocks().bytes();
       f.replace(kHeader, 6, "\x13\x77\xEE\x01\x55\x55");
       return f;
     },
     Ids({2, 3, 4, 5}), SalvageReason::kBadRecordCount, 1},
    {"BlocksSwapped",
     [] {
       std::string f = FiveBlocks().bytes();
       const std::string two = Block(f, 2);
       PutBlock(f, 2, Block(f, 4));
       PutBlock(f, 4, two);
       return f;
     },
     Ids({1, 2, 3, 4, 5}), SalvageReason::kHeaderCopy, 0},
    {"NeighboursSwapped",
     [] {
       std::string f = FiveBlocks().bytes();
       const std::string two = Block(f, 2);
       PutBlock(f, 2, Block(f, 3));
       PutBlock(f, 3, two);
       return f;
     },
     Ids({1, 2, 3, 4, 5}), SalvageReason::kUnplacedBlock, 0},
    {"FirstAndThirdSwapped",
     [] {
       std::string f = FiveBlocks().bytes();
       const std::string one = Block(f, 1);
       PutBlock(f, 1, Block(f, 3));
       PutBlock(f, 3, one);
       return f;
     },
     Ids({1, 2, 3, 4, 5}), SalvageReason::kUnplacedBlock, 0},
    {"HeaderCopiedFromAnotherBlock",
     [] {
       std::string f = FiveBlocks().bytes();
       f.replace(kHeader + kBlock, 6, f.substr(kHeader + 3 * kBlock, 6));
       return f;
     },
     Ids({1, 3, 4, 5}), SalvageReason::kHeaderCopy, 1},
    {"FirstBlockCopiedOverItsNeighbour",
     [] {
       std::string f = FiveBlocks().bytes();
       PutBlock(f, 2, Block(f, 1));  // its next link names its own place
       return f;
     },
     Ids({1, 3, 4, 5}), SalvageReason::kHeaderCopy, 1},
    {"LastBlockCopiedOverItsNeighbour",
     [] {
       std::string f = FiveBlocks().bytes();
       PutBlock(f, 4, Block(f, 5));  // its prev link names its own place
       return f;
     },
     Ids({1, 2, 3, 5}), SalvageReason::kHeaderCopy, 1},
    {"RecordWithBytesAfterTheAlphaPadding",
     [] {
       std::string f = FiveBlocks().bytes();
       f[kHeader + kBlock + 6 + 12 + 4 + 6] = 'x';  // record 5: "r5\0\0\0\0x\0"
       return f;
     },
     {1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, SalvageReason::kImpossibleValue, 1},
    // Block 1 zeroed, and no link names it any more: the engine never frees
    // block 1, so it is a block lost, not bytes outside the table.
    {"FirstBlockZeroedAndUnnamed",
     [] {
       std::string f = FiveBlocks().bytes();
       PutBlock(f, 1, std::string(kBlock, '\0'));
       f.replace(kHeader + kBlock + 2, 2, std::string(2, '\0'));  // block 2's prev link
       return f;
     },
     Ids({2, 3, 4, 5}), SalvageReason::kZeroedBlock, 1},
    // The chain reaches a block whose count no block holds and whose next
    // link is 0: its records are taken (in doubt), but that link ends
    // nothing, so block 3 (zeroed, named by no link left) is a block lost,
    // not bytes outside the table.
    {"ChainEndsAtARejectedBlock",
     [] {
       std::string f = FiveBlocks().bytes();
       f.replace(kHeader + kBlock, 6, std::string("\0\0\x01\0\x55\x55", 6));
       PutBlock(f, 3, std::string(kBlock, '\0'));
       f.replace(kHeader + 3 * kBlock + 2, 2, std::string(2, '\0'));  // block 4's prev link
       return f;
     },
     Ids({1, 2, 4, 5}), SalvageReason::kZeroedBlock, 1},
    // Block 1's header destroyed and block 3's back link zeroed: block 3
    // starts no chain of its own (block 2 links forward to it), so the
    // blocks come back in their order, not from block 3 on; block 1's
    // links name blocks of the file, so its count is what was damaged and
    // its records come back in doubt.
    {"FirstHeaderDestroyedAndABackLinkZeroed",
     [] {
       std::string f = FiveBlocks().bytes();
       f.replace(kHeader, 6, std::string("\0\0\0\0\x55\x55", 6));
       f.replace(kHeader + 2 * kBlock + 2, 2, std::string(2, '\0'));  // block 3's prev link
       return f;
     },
     Ids({1, 2, 3, 4, 5}), SalvageReason::kPastCount, 3},
    // Block 1's header and first record zeroed (a header shorter than the
    // 300 damaged bytes) while block 2 links back to it: the records after
    // the first come back, in doubt; the first is lost.
    {"FirstHeaderAndFirstRecordZeroed",
     [] {
       std::string f = FiveBlocks().bytes();
       f.replace(kHeader, 6 + 12, std::string(6 + 12, '\0'));
       return f;
     },
     {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, SalvageReason::kPastCount, 2},
    {"JunkAfterTheLastBlock",
     [] { return FiveBlocks().bytes() + std::string(700, '\x5A'); },
     Ids({1, 2, 3, 4, 5}), SalvageReason::kNotInTable, 1},
    {"FewBytesAfterTheLastBlock", [] { return FiveBlocks().bytes() + "\x01\x02\x03"; },
     Ids({1, 2, 3, 4, 5}), SalvageReason::kNotInTable, 1},
    {"FewBytesAfterALinkPastTheEnd", [] { return FiveBlocks().bytes().substr(0, kHeader + 4 * kBlock + 3); },
     Ids({1, 2, 3, 4}), SalvageReason::kTrailingBytes, 1},
    {"CutAtABlockBoundary", [] { return FiveBlocks().bytes().substr(0, kHeader + 3 * kBlock); },
     Ids({1, 2, 3}), SalvageReason::kBlocksCutOff, 1},
    {"CutAfterSwappedBlocks",
     [] {
       std::string f = FiveBlocks().bytes();
       const std::string b3 = Block(f, 3), b5 = Block(f, 5);
       PutBlock(f, 3, b5);  // the last block, at place 3, names place 4 before it
       PutBlock(f, 5, b3);
       return f.substr(0, kHeader + 3 * kBlock);
     },
     // Block 2 links to place 3, whose block links back to place 4 past the
     // end: blocks lost, or one damaged link (the last block's prev link
     // looks the same). Told as damaged links; no loss is claimed on one link.
     Ids({1, 2, 5}), SalvageReason::kDamagedLinks, 1},
    {"CutInsideARecord",
     [] { return FiveBlocks().bytes().substr(0, kHeader + 4 * kBlock + 6 + 12 + 5); },
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, SalvageReason::kCutByFileEnd, 2},
};

INSTANTIATE_TEST_SUITE_P(Cases, SalvagedRecords, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The blocks a cut took are counted from the farthest link into the
// missing part that the file or another link bears out, in words that fit
// the count. One link naming a block far past the end proves no loss: it
// may be damaged; it is told as a damaged link, and nothing is counted lost.
TEST(SalvagedRecordsCut, DetailCountsTheBlocksTheCutTook) {
  TableFixture farLink = FiveBlocks();
  farLink.blocks[1].next = 5;  // block 2 names block 5: 3, 4 and 5 gone, or a damaged link
  const struct {
    std::string bytes;
    SalvageReason reason;
    std::string words;
  } cases[] = {
      {FiveBlocks().bytes().substr(0, kHeader + 4 * kBlock), SalvageReason::kBlocksCutOff,
       "block 4 links to block 5; the file ends after block 4: at least 1 block is missing"},
      {farLink.bytes().substr(0, kHeader + 2 * kBlock), SalvageReason::kDamagedLinks,
       "block 2 links to block 5 past the file's end, which no other link names: a damaged link, or blocks lost"},
  };
  for (const auto& c : cases) {
    const Read read = ReadAll(c.bytes);
    std::string detail;
    for (const auto& entry : read.report.entries) {
      if (entry.reason == c.reason) detail = entry.detail;
    }
    EXPECT_NE(detail.find(c.words), std::string::npos) << detail;
    EXPECT_EQ(read.report.count(SalvageReason::kBlocksCutOff), c.reason == SalvageReason::kBlocksCutOff ? 1u : 0u);
  }
}

// How many records a rejected block held is bounded by the evidence: one
// at least when a link of a block with records names it (the engine frees
// a block that loses its last record), none when nothing does; its
// capacity at most (84 12-byte records in 1 KB). A block lost past a cut end bounds nothing above.
TEST(SalvagedRecordsLost, RejectedBlocksBoundTheRecordsLost) {
  const struct {
    const char* name;
    std::function<std::string()> make;
    std::uint64_t atLeast, atMost;
    bool bounded;
  } cases[] = {
      {"zeroed block the chain names",
       [] {
         std::string f = FiveBlocks().bytes();
         PutBlock(f, 3, std::string(kBlock, '\0'));
         return f;
       },
       1, 84, true},
      {"zeroed block and a zeroed sector",
       [] {
         TableFixture t = FiveBlocks();
         std::vector<int> ids;
         for (int i = 100; i < 180; ++i) ids.push_back(i);
         t.addBlock(ids);
         std::string f = t.bytes();
         PutBlock(f, 2, std::string(kBlock, '\0'));
         f.replace(kHeader + 5 * kBlock + 512, 512, std::string(512, '\0'));
         return f;
       },
       1 + 38, 84 + 38, true},
      {"records cut by the file's end",
       [] {
         const std::string f = FiveBlocks().bytes();
         return f.substr(0, kHeader + 4 * kBlock + 6 + 12);
       },
       2, 2, true},
      {"nothing lost", [] { return FiveBlocks().bytes(); }, 0, 0, true},
  };
  for (const auto& c : cases) {
    const SalvageReport::LostRecords lost = ReadAll(c.make()).report.recordsLost();
    EXPECT_EQ(lost.atLeast, c.atLeast) << c.name;
    EXPECT_EQ(lost.atMost, c.atMost) << c.name;
    EXPECT_EQ(lost.bounded, c.bounded) << c.name;
  }
}

// A 512-byte sector of zeros inside a full block: the records it touches go,
// the others stay, and nothing blank comes back.
TEST(SalvagedRecordsSector, ZeroedSectorRejectsTheRecordsItTouches) {
  TableFixture t;
  std::vector<int> ids;
  for (int i = 1; i <= 80; ++i) ids.push_back(i);
  t.addBlock(ids);
  std::string f = t.bytes();
  f.replace(kHeader + 512, 512, std::string(512, '\0'));
  const Read read = ReadAll(f);
  // Record 43 (slot 42) starts at block byte 510 and is the first touched.
  EXPECT_EQ(read.ids, std::vector<int>(ids.begin(), ids.begin() + 42));
  EXPECT_EQ(read.report.count(SalvageReason::kZeroedSector), 38u);
  ASSERT_FALSE(read.report.entries.empty());
  EXPECT_EQ(read.report.entries[0].offset, kHeader + 6 + 42 * 12);
  EXPECT_EQ(read.report.entries[0].bytes.size(), 12u);
}

// A zeroed sector over a block's header and the start of a record longer
// than the rest of the sector: the block is lost (its zero header would
// claim one record, its first bytes zeros), not read as one damaged record.
TEST(SalvagedRecordsSector, SectorOverABlockHeaderRejectsTheBlock) {
  TableFixture t({{0x04, 4, "Id"}, {0x01, 255, "A"}, {0x01, 255, "B"}, {0x01, 255, "C"}});
  t.blockKb = 2;  // two 769-byte records a block
  const std::string text(255, 'x');
  for (int b = 0; b < 4; ++b) {
    testing::FixtureBlock block;
    for (int id : {2 * b + 1, 2 * b + 2}) block.records.push_back(t.record({std::int64_t{id}, text, text, text}));
    t.blocks.push_back(block);
  }
  testing::TableImage image = t.image();
  image.zero(image.blockOffset(3), 512);
  const Read read = ReadAll(image.bytes());
  EXPECT_EQ(read.ids, (std::vector<int>{1, 2, 3, 4, 7, 8}));
  EXPECT_EQ(read.report.count(SalvageReason::kZeroedBlock), 1u);
}

// A zeroed sector that begins in a block's last record and runs on over the
// next block's header: the record it cut goes with that block, though no
// whole record of the first block lies inside it.
TEST(SalvagedRecordsSector, SectorOverABlockEndRejectsTheRecordItCuts) {
  TableFixture t({{0x04, 4, "Id"}, {0x01, 146, "Name"}});
  t.version = 3;  // a header of its exact size (191 bytes): blocks do not start on a sector
  const std::string text(146, 'x');
  for (int b = 0; b < 4; ++b) {
    testing::FixtureBlock block;
    for (int slot = 0; slot < 6; ++slot) block.records.push_back(t.record({std::int64_t{6 * b + slot + 1}, text}));
    t.blocks.push_back(block);
  }
  testing::TableImage image = t.image();
  // Block 2's last sector: the end of its sixth record (block bytes 756 to
  // 906) and its unused bytes, then the start of block 3.
  const std::size_t sector = (image.blockOffset(3) - 1) / 512 * 512;
  ASSERT_GT(sector, image.blockOffset(2) + 756);
  ASSERT_LT(sector, image.blockOffset(2) + 906);
  image.zero(sector, 512);
  const Read read = ReadAll(image.bytes());
  EXPECT_EQ(read.ids, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 19, 20, 21, 22, 23, 24}));
  EXPECT_EQ(read.report.count(SalvageReason::kZeroedSector), 1u);
  EXPECT_EQ(read.report.count(SalvageReason::kZeroedBlock), 1u);
}

// An empty record on its own is data: tables hold them.
TEST(SalvagedRecordsSector, LoneEmptyRecordIsKept) {
  TableFixture t;
  t.addBlock({1, 2});
  t.blocks[0].records.insert(t.blocks[0].records.begin() + 1, std::string(12, '\0'));
  const Read read = ReadAll(t.bytes());
  EXPECT_EQ(read.ids, (std::vector<int>{1, 0, 2}));
  EXPECT_FALSE(read.report.lostSomething());
}

// Zeros that are no whole sector, damage all the same where a record they
// run into is left out: Id (I), Name (A12), When (@), 24-byte records.
// Zeroed from the middle of record 3's name to the middle of record 5's:
// record 5 (its name starting with zeros, then letters) is left out; record
// 4, all zero bytes beside it, is no blank record to vouch for; record 3's
// date-time, gone zero with them while every other record has one, is
// flagged too. Record 3's name, its text ending before the zeros, is no
// doubt of its own.
TEST(SalvagedRecordsZeros, ZerosRunningIntoARecordLeftOutAreFlagged) {
  const struct {
    const char* name;
    bool datesNull;                 // no record has a date-time
    std::size_t from, to;           // block bytes zeroed
    std::vector<int> ids;
    std::uint64_t doubtful, rejected;
  } cases[] = {
      {"unaligned run", false, 6 + 2 * 24 + 4 + 8, 6 + 4 * 24 + 4 + 3, {1, 2, 3, 0, 6, 7, 8}, 2, 1},
      // Every record's date-time null: record 3's zeros are its own.
      {"dates null everywhere", true, 6 + 2 * 24 + 4 + 8, 6 + 4 * 24 + 4 + 3, {1, 2, 3, 0, 6, 7, 8}, 1, 1},
      // A blank record among untouched ones is data (tables hold them).
      {"no damage", false, 6 + 3 * 24, 6 + 4 * 24, {1, 2, 3, 0, 5, 6, 7, 8}, 0, 0},
  };
  for (const auto& c : cases) {
    TableFixture t({{0x04, 4, "Id"}, {0x01, 12, "Name"}, {0x15, 8, "When"}});
    testing::FixtureBlock block;
    for (int id = 1; id <= 8; ++id) {
      testing::FieldValue when = c.datesNull ? testing::FieldValue{} : testing::FieldValue{63.8e12 + id * 1000.0};
      block.records.push_back(t.record({std::int64_t{id}, "item " + std::to_string(id), when}));
    }
    t.blocks.push_back(block);
    testing::TableImage image = t.image();
    image.zero(image.blockOffset(1) + c.from, c.to - c.from);
    const Read read = ReadAll(image.bytes());
    EXPECT_EQ(read.ids, c.ids) << c.name;
    EXPECT_EQ(read.report.count(SalvageReason::kZeroRun), c.doubtful) << c.name;
    EXPECT_EQ(read.report.recordsRejected(), c.rejected) << c.name;
    for (const SalvageEntry& entry : read.report.entries) {
      EXPECT_EQ(entry.bytes.size(), t.recordSize()) << c.name << ": " << entry.detail;
      if (entry.reason == SalvageReason::kZeroRun && entry.slot == 2) {
        EXPECT_EQ(entry.detail, "bytes 16 to 23 of 24 are zero, running on from a record left out; "
                                "they may have been values") << c.name;
      }
      if (entry.reason == SalvageReason::kZeroRun && entry.slot == 3) {
        EXPECT_EQ(entry.detail, "all 24 bytes zero, beside a record left out: a blank record, or damage")
            << c.name;
      }
    }
  }
}

// Zero bytes are either null fields or a lost sector. A record a run of
// zeroed sectors touches comes back as it was or flagged, never changed
// silently; a live record whose null fields reach a fresh block's zero tail
// comes back as it was, unflagged.
struct ZeroRunCase {
  const char* name;
  std::vector<testing::FixtureField> fields;
  std::vector<std::vector<testing::FieldValue>> records;  // one block of 2 KB
  std::size_t zeroFrom = 0;                               // block bytes zeroed; 0: none
  std::vector<int> ids;                                   // read back
  std::uint64_t doubtful = 0;                             // records flagged zero-run
  std::uint64_t rejected = 0;                             // records left out
};

class SalvagedRecordsZeroRun : public ::testing::TestWithParam<ZeroRunCase> {};

TEST_P(SalvagedRecordsZeroRun, FlagsWhatTheZerosMayHaveChanged) {
  const ZeroRunCase& c = GetParam();
  TableFixture t(c.fields);
  t.blockKb = 2;
  testing::FixtureBlock block;
  for (const auto& values : c.records) block.records.push_back(t.record(values));
  t.blocks.push_back(block);
  testing::TableImage image = t.image();
  if (c.zeroFrom > 0) image.zero(image.blockOffset(1) + c.zeroFrom, 512);
  const Read read = ReadAll(image.bytes());
  EXPECT_EQ(read.ids, c.ids);
  EXPECT_EQ(read.report.count(SalvageReason::kZeroRun), c.doubtful);
  EXPECT_EQ(read.report.recordsRejected(), c.rejected);
  EXPECT_EQ(read.report.entries.size(), c.doubtful + c.rejected);
  for (const SalvageEntry& entry : read.report.entries) EXPECT_EQ(entry.bytes.size(), t.recordSize()) << entry.detail;
}

const std::string kLong(200, 'n');
const std::string kText(255, 't');

const ZeroRunCase kZeroRunCases[] = {
    // 264-byte records, six in the block: the last one (block bytes 1326 to
    // 1590) ends in null fields that reach the block's last sector, zero
    // with the free space after it.
    {"NullTrailingFieldIntoFreshTail",
     {{0x04, 4, "Id"}, {0x01, 60, "Name"}, {0x01, 100, "A"}, {0x01, 100, "B"}},
     {{1, "one"}, {2, "two"}, {3, "three"}, {4, "four"}, {5, "five"}, {6, "six"}},
     0, {1, 2, 3, 4, 5, 6}, 0},
    {"NullFieldStartingInTheFreshTail",
     {{0x04, 4, "Id"}, {0x01, 200, "Name"}, {0x01, 10, "Code"}, {0x01, 50, "Note"}},
     {{1, kLong}, {2, kLong}, {3, kLong}, {4, kLong, "c"}, {5, kLong}, {6, kLong, "x"}},
     0, {1, 2, 3, 4, 5, 6}, 0},
    // The block's last record ends in a null field that starts in the
    // block's last sector, zero with the free space to the block's end,
    // while another record of the block gives that field a value: these
    // bytes are exactly what the next case's zeroed sector leaves over a
    // value, so the record stays flagged (nothing after the block's end
    // shows the zeros running on).
    {"NullFieldValuedElsewhereUpToTheBlockEnd",
     {{0x04, 4, "Id"}, {0x01, 200, "Name"}, {0x01, 10, "Code"}, {0x01, 50, "Note"}},
     {{1, kLong}, {2, kLong}, {3, kLong}, {4, kLong, "c", "n"}, {5, kLong}, {6, kLong, "x"}},
     0, {1, 2, 3, 4, 5, 6}, 1},
    {"SectorOverAValueUpToTheBlockEnd",
     {{0x04, 4, "Id"}, {0x01, 200, "Name"}, {0x01, 10, "Code"}, {0x01, 50, "Note"}},
     {{1, kLong}, {2, kLong}, {3, kLong}, {4, kLong, "c", "n"}, {5, kLong}, {6, kLong, "x", "lost"}},
     1536, {1, 2, 3, 4, 5, 6}, 1},
    // 600-byte records: a zeroed sector (block bytes 512 to 1024) cuts the
    // text at the end of the first (flagged) and the start of the second
    // (its text fields left starting with zeros: no engine writes that).
    {"SectorCutsTextAndKey",
     {{0x04, 4, "Id"}, {0x01, 255, "Name"}, {0x01, 255, "Email"}, {0x09, 1, "Paid"}, {0x01, 85, "Note"}},
     {{1, kText, kText, true, "note"}, {2, kText, kText, false, "note"}, {3, kText, kText, true, "note"}},
     512, {1, 3}, 1, 1},
    // One long record, its text fields null round the logicals: the sector
    // that turns them null leaves only zeros, and nothing tells them from
    // null fields but the logicals' own type.
    {"SectorOverLogicalsAmongNullText",
     {{0x04, 4, "Id"}, {0x01, 255, "A"}, {0x01, 255, "B"}, {0x09, 1, "L1"}, {0x09, 1, "L2"},
      {0x09, 1, "L3"}, {0x09, 1, "L4"}, {0x01, 255, "C"}, {0x01, 255, "D"}, {0x01, 255, "E"}, {0x01, 255, "F"}},
     {{1, {}, {}, true, false, true, true}},
     512, {1}, 1},
    // The same, with the record's null last field reaching a second zero
    // sector (the block's fresh tail): that sector's zeros look null, which
    // must not clear the doubt the first one raised.
    {"SectorOverLogicalsAndNullTailInAnotherSector",
     {{0x04, 4, "Id"}, {0x01, 255, "A"}, {0x01, 255, "B"}, {0x09, 1, "L1"}, {0x09, 1, "L2"},
      {0x09, 1, "L3"}, {0x09, 1, "L4"}, {0x01, 255, "C"}, {0x01, 255, "D"}, {0x01, 255, "E"}, {0x01, 255, "F"}},
     {{1, {}, {}, true, false, true, true, {}, {}, "e"}},
     512, {1}, 1},
    // The same sector over null text fields only, the record's zeros
    // running on past it both ways: null fields, not damage.
    {"SectorInsideNullText",
     {{0x04, 4, "Id"}, {0x01, 255, "A"}, {0x01, 255, "B"}, {0x01, 255, "C"}, {0x01, 255, "D"}, {0x01, 255, "E"}},
     {{1, "a"}},
     512, {1}, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, SalvagedRecordsZeroRun, ::testing::ValuesIn(kZeroRunCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The two cases at the block's end hold the same bytes: no judgement of
// bytes alone can keep the one unflagged and flag the other.
TEST(SalvagedRecordsZeroRun, NullTailAndZeroedValueAtTheBlockEndAreTheSameBytes) {
  std::vector<std::string> images;
  for (const ZeroRunCase& c : kZeroRunCases) {
    const std::string name = c.name;
    if (name != "NullFieldValuedElsewhereUpToTheBlockEnd" && name != "SectorOverAValueUpToTheBlockEnd") continue;
    TableFixture t(c.fields);
    t.blockKb = 2;
    testing::FixtureBlock block;
    for (const auto& values : c.records) block.records.push_back(t.record(values));
    t.blocks.push_back(block);
    testing::TableImage image = t.image();
    if (c.zeroFrom > 0) image.zero(image.blockOffset(1) + c.zeroFrom, 512);
    images.push_back(image.bytes());
  }
  ASSERT_EQ(images.size(), 2u);
  EXPECT_TRUE(images[0] == images[1]);
}

TEST(SalvageReport, SamplesLoseNothing) {
  GOODSFIX_REQUIRE_SAMPLES();
  for (const auto& name : testing::SampleTables()) {
    try {
      TableReader reader(testing::SamplesDir() + "/" + name);
      RecordView record;
      while (reader.next(&record)) {
      }
      EXPECT_TRUE(reader.salvage().entries.empty()) << name << ": " << reader.salvage().entries[0].detail;
    } catch (const EngineError&) {
      // encrypted samples: refused, tested elsewhere
    }
  }
}

}  // namespace
}  // namespace goodsfix::engine
