// The reader on tables with damaged blocks: every case gives the expected
// records, never a crash, a hang or a runaway allocation. Damaged headers
// are in header_damage_test.cpp.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tables/engine/engine_error.h"
#include "tables/engine/table_reader.h"
#include "tests/support/memory_source.h"
#include "tests/support/table_fixture.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace goodsfix::engine {
namespace {

using testing::FixtureBlock;
using testing::TableFixture;

// Feeds deliberately broken tables to TableReader and checks the records, the scan statistics and
// the salvage account that come back. Cases edit a fresh three-block fixture, build their own, or
// cut or extend the bytes; ReadBytes then drains a reader over them and packs the result, an
// engine error included, into one Outcome. The record cases run twice, from memory and from a file
// on disk, and a second set counts rejected blocks. Links are one-based block numbers with 0 for
// none, while t.blocks is indexed from zero, so t.blocks[1].next = 3 links block 2 to block 3.
struct Outcome {
  std::vector<int> ids;
  ScanStats stats;
  SalvageReport salvage;
  std::uint16_t error = 0;
};

// Statistics and salvage are taken only after next() has returned false, so they describe the
// whole scan. If an EngineError comes midway, the ids already read stay in the outcome but stats
// and salvage keep their defaults, so check error before relying on them.
Outcome ReadBytes(const std::string& bytes) {
  MemorySource table = testing::InMemory(bytes);
  Outcome outcome;
  try {
    TableReader reader(table, nullptr);
    RecordView record;
    while (reader.next(&record)) {
      // The id is the first four bytes of a record. An all-zero field is given as 0 without going
      // through DecodeInteger, so a zeroed record taken by mistake shows up as 0.
      const auto id = record.bytes.subspan(0, 4);
      outcome.ids.push_back(format::IsAllZero(id) ? 0 : static_cast<int>(format::DecodeInteger(id)));
    }
    outcome.stats = reader.stats();
    outcome.salvage = reader.salvage();
  } catch (const EngineError& e) {
    outcome.error = e.code();
  }
  return outcome;
}

using testing::ThreeBlockTable;

// The change runs before bytes() lays the table out, so a case sets fields and links and needs no
// file offsets. The fixture is new on each call, so one case's damage cannot reach another.
std::string With(std::function<void(TableFixture&)> change) {
  TableFixture t = ThreeBlockTable();
  change(t);
  return t.bytes();
}

// Blocks 1, 2 and 3 hold records 1 to 3, 4 to 5 and 6 to 8, so the order of the ids also shows the
// order in which the blocks were read.
const std::vector<int> kAll = {1, 2, 3, 4, 5, 6, 7, 8};

// Replaces a block's records by as many of zero bytes.
void ZeroRecords(FixtureBlock& block) {
  for (std::string& record : block.records) record.assign(record.size(), '\0');
}
const std::vector<int> kNone = {};

struct RecordsCase {
  // Becomes the last part of the test's name, so it must be unique in its table and hold only
  // letters, digits and underscores.
  const char* name;
  std::function<std::string()> make;
  std::vector<int> ids;
};

class DamagedTableRecords : public ::testing::TestWithParam<RecordsCase> {};

TEST_P(DamagedTableRecords, GivesTheExpectedRecords) {
  const Outcome outcome = ReadBytes(GetParam().make());
  EXPECT_EQ(outcome.error, 0) << "engine error $" << std::hex << outcome.error;
  EXPECT_EQ(outcome.ids, GetParam().ids);
  // Expected even where records are lost, as in the truncated tables, so complete cannot mean that
  // every record was recovered.
  EXPECT_TRUE(outcome.stats.complete);
}

// Records are 12 bytes after a 6-byte block header, so a 1 KB block holds at most 84 and the
// highest valid last-record offset is 83 * 12 = 996. Hence 12 * 90 = 1080 is too large, and 13
// falls between two records. The truncated cases cut past 0x800 + 2 * 1024 = 4096, where block 3
// begins: 6 + 12 + 5 more bytes leave record 6 whole and 5 bytes of record 7, while 4 more do not
// even complete the block's header.
const RecordsCase kRecordsCases[] = {
    {"Healthy", [] { return ThreeBlockTable().bytes(); }, kAll},
    {"RecordCountTooHigh", [] { return With([](TableFixture& t) { t.numRecords = 999; }); }, kAll},
    {"CountersOfAnEmptyDonor",
     [] { return With([](TableFixture& t) { t.numRecords = 0; t.firstBlock = 0; t.lastBlock = 0; t.fileBlocks = 0; }); },
     kAll},
    {"GraftedCountersOfASmallerDonor",
     [] { return With([](TableFixture& t) { t.numRecords = 2; t.lastBlock = 1; t.fileBlocks = 1; }); }, kAll},
    {"FirstBlockBeyondTheFile", [] { return With([](TableFixture& t) { t.firstBlock = 7000; }); }, kAll},
    {"LastBlockWrong", [] { return With([](TableFixture& t) { t.lastBlock = 2; }); }, kAll},
    {"LinkBeyondTheFile", [] { return With([](TableFixture& t) { t.blocks[1].next = 500; }); }, kAll},
    {"LoopBackToTheFirstBlock", [] { return With([](TableFixture& t) { t.blocks[2].next = 1; }); }, kAll},
    {"BlockLinkedToItself", [] { return With([](TableFixture& t) { t.blocks[0].next = 1; }); }, kAll},
    {"BackLinkMismatch", [] { return With([](TableFixture& t) { t.blocks[1].prev = 3; }); }, kAll},
    {"ChainOutOfPhysicalOrder",
     [] {
       // The chain becomes 1, 3, 2 with both link directions agreeing, and lastBlock moves with
       // it. Reading by position in the file would give 4 and 5 before 6.
       return With([](TableFixture& t) {
         t.blocks[0].next = 3;
         t.blocks[2].prev = 1;
         t.blocks[2].next = 2;
         t.blocks[1].prev = 3;
         t.blocks[1].next = 0;
         t.lastBlock = 2;
       });
     },
     {1, 2, 3, 6, 7, 8, 4, 5}},
    {"ChainStartsAtALaterBlockUnderAHeaderNamingBlockOne",
     [] {
       return With([](TableFixture& t) {
         // Chain 3 -> 1 -> 2; the header (a donor's) names block 1.
         t.blocks[2].prev = 0;
         t.blocks[2].next = 1;
         t.blocks[0].prev = 3;
         t.blocks[0].next = 2;
         t.blocks[1].next = 0;
         t.firstBlock = 1;
       });
     },
     {6, 7, 8, 1, 2, 3, 4, 5}},
    {"ChainHeadFoundAmongSeveralCandidates",
     [] {
       return With([](TableFixture& t) {
         // Block 1 starts a chain of one block; 2 -> 3 is longer and wins.
         t.blocks[0].next = 0;
         t.blocks[1].prev = 0;
         // With no first block named in the header, the head must be found from the links. Block
         // 1, outside the winning chain, is read after it.
         t.firstBlock = 0;
       });
     },
     {4, 5, 6, 7, 8, 1, 2, 3}},
    {"BrokenChainKeepsTheOrderOfItsPieces",
     [] {
       TableFixture t;
       // Chain 1 -> 4 -> 3 -> 2; block 4's header is destroyed.
       t.addBlock({1});
       t.addBlock({4});
       t.addBlock({3});
       t.addBlock({2});
       t.blocks[0].next = 4;
       // Links and count are all destroyed, so nothing leads from block 1 to block 3 and record 2
       // is lost. Blocks 3 and 2 still link to each other, which gives 3 then 4; reading the
       // leftovers by position would give 4 then 3.
       t.blocks[3] = FixtureBlock{{t.record(2, "")}, 0xBEEF, 0xBEEF, 0x7777, {}};
       t.blocks[2].prev = 4;
       t.blocks[2].next = 2;
       t.blocks[1].prev = 3;
       t.blocks[1].next = 0;
       return t.bytes();
     },
     {1, 3, 4}},
    {"ChainEndsEarlyAndTheRestIsOrphaned",
     [] { return With([](TableFixture& t) { t.blocks[0].next = 0; }); }, kAll},
    // A count no block can hold, in a block whose links are the file's:
    // the count is damaged, and the records that look like records are
    // taken (flagged).
    {"LastRecordOffsetTooLarge", [] { return With([](TableFixture& t) { t.blocks[1].addDataSize = 12 * 90; }); }, kAll},
    {"LastRecordOffsetNotAMultiple", [] { return With([](TableFixture& t) { t.blocks[1].addDataSize = 13; }); }, kAll},
    {"LastRecordOffsetNegativeGarbage", [] { return With([](TableFixture& t) { t.blocks[1].addDataSize = -5; }); }, kAll},
    // ... but not where nothing there looks like a record, nor where the
    // links name no block of the file.
    {"LastRecordOffsetNotAMultipleOverZeroRecords",
     [] { return With([](TableFixture& t) { ZeroRecords(t.blocks[1]); t.blocks[1].addDataSize = 13; }); },
     {1, 2, 3, 6, 7, 8}},
    {"WholeHeaderOverwritten",
     [] {
       return With([](TableFixture& t) {
         // Neither link names one of the three blocks, so the block is dropped although its
         // records 4 and 5 are intact. With sound links, the same offset of 13 keeps them.
         t.blocks[1].next = 0x91C4;
         t.blocks[1].prev = 0x3A07;
         t.blocks[1].addDataSize = 13;
       });
     },
     {1, 2, 3, 6, 7, 8}},
    {"StaleRecordsAfterTheLast",
     [] { return With([](TableFixture& t) { t.blocks[0].staleTail = {t.record(99, "stale")}; }); }, kAll},
    {"FreeBlockWithStaleRecords",
     [] {
       return With([](TableFixture& t) {
         t.addBlock({});
         // The block has no records of its own, so 98 and 99 lie only past its count and must not
         // come back as live records.
         t.blocks[3].staleTail = {t.record(98, "old"), t.record(99, "old")};
         t.blocks[3].next = 0;
         t.blocks[3].prev = 77;
       });
     },
     kAll},
    {"TruncatedInsideTheLastBlock",
     [] { return ThreeBlockTable().bytes().substr(0, 0x800 + 2 * 1024 + 6 + 12 + 5); }, {1, 2, 3, 4, 5, 6}},
    {"TruncatedInsideABlockHeader",
     [] { return ThreeBlockTable().bytes().substr(0, 0x800 + 2 * 1024 + 4); }, {1, 2, 3, 4, 5}},
    {"TrailingBytesAfterTheLastBlock", [] { return ThreeBlockTable().bytes() + std::string(3, '\x7F'); }, kAll},
    {"BlocksOf32Kb", [] { return With([](TableFixture& t) { t.blockKb = 32; }); }, kAll},
    {"Paradox3HeaderOfExactSize", [] { return With([](TableFixture& t) { t.version = 3; }); }, kAll},
    {"EmptyTableWithoutBlocks", [] { return TableFixture().bytes(); }, kNone},
    {"EmptyTableKeepingAnEmptyBlock",
     [] {
       TableFixture t;
       t.addBlock({});
       t.numRecords = 0;
       return t.bytes();
     },
     kNone},
};

INSTANTIATE_TEST_SUITE_P(Cases, DamagedTableRecords, ::testing::ValuesIn(kRecordsCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The same bytes read from a file give the same records and the same
// account, entry by entry.
TEST_P(DamagedTableRecords, ReadFromAFileAsInMemory) {
  const std::string bytes = GetParam().make();
  const Outcome inMemory = ReadBytes(bytes);
  testing::TempDir dir;
  testing::WriteFileBytes(dir.file("t.db"), bytes);
  TableReader reader(dir.file("t.db"));
  std::vector<int> ids;
  RecordView record;
  while (reader.next(&record)) {
    const auto id = record.bytes.subspan(0, 4);
    ids.push_back(format::IsAllZero(id) ? 0 : static_cast<int>(format::DecodeInteger(id)));
  }
  EXPECT_EQ(ids, inMemory.ids);
  const SalvageReport& fromFile = reader.salvage();
  EXPECT_EQ(fromFile.byReason, inMemory.salvage.byReason);
  ASSERT_EQ(fromFile.entries.size(), inMemory.salvage.entries.size());
  for (std::size_t i = 0; i < fromFile.entries.size(); ++i) {
    EXPECT_EQ(fromFile.entries[i].offset, inMemory.salvage.entries[i].offset) << i;
    EXPECT_EQ(fromFile.entries[i].detail, inMemory.salvage.entries[i].detail) << i;
    EXPECT_EQ(fromFile.entries[i].bytes, inMemory.salvage.entries[i].bytes) << i;
  }
  EXPECT_EQ(reader.stats().bytesRead, inMemory.stats.bytesRead);
}

TEST(DamagedTableStats, NameWhyTheChainEndedAndWhatWasRejected) {
  Outcome loop = ReadBytes(With([](TableFixture& t) { t.blocks[2].next = 1; }));
  EXPECT_NE(loop.stats.chainEnd.find("loop"), std::string::npos) << loop.stats.chainEnd;
  EXPECT_EQ(loop.stats.chainBlocks, 3u);

  Outcome orphans = ReadBytes(With([](TableFixture& t) { t.blocks[0].next = 0; }));
  EXPECT_EQ(orphans.stats.chainBlocks, 1u);
  EXPECT_EQ(orphans.stats.orphanBlocksRead, 2u);
  EXPECT_EQ(orphans.stats.orphanRecords, 5u);

  Outcome rejected = ReadBytes(With([](TableFixture& t) {
    ZeroRecords(t.blocks[1]);
    t.blocks[1].addDataSize = 13;
  }));
  ASSERT_EQ(rejected.salvage.entries.size(), 1u);
  // Block numbers in the account are one-based, so t.blocks[1] is block 2. It is still in the
  // chain because block 1 links to it, though its contents were rejected.
  EXPECT_EQ(rejected.salvage.entries[0].block, 2u);
  EXPECT_TRUE(rejected.salvage.entries[0].inChain);
  EXPECT_TRUE(IsRejectedBlock(rejected.salvage.entries[0], rejected.stats));

  Outcome cut = ReadBytes(ThreeBlockTable().bytes().substr(0, 0x800 + 2 * 1024 + 6 + 12 + 5));
  // Record 7 is cut after 5 bytes and record 8 is gone, which makes 2. This is not the number of
  // entries: the same bytes give a single entry in CutInsideTheLastBlock below.
  EXPECT_EQ(cut.salvage.count(SalvageReason::kCutByFileEnd), 2u);
  EXPECT_TRUE(cut.stats.partialLastBlock);
}

// The blocks counted rejected are read from the account: blocks rejected
// whole, those no part of the table and a block cut by the file's end, but
// not the bytes after the last block nor the blocks cut off past it.
struct RejectedCountCase {
  const char* name;
  std::function<std::string()> make;
  std::uint64_t rejected;
  // The whole account, including entries that are not rejected blocks: trailing bytes alone give 1
  // entry and 0 rejected.
  std::uint64_t entries;
};

class RejectedBlocksOfTheAccount : public ::testing::TestWithParam<RejectedCountCase> {};

TEST_P(RejectedBlocksOfTheAccount, AreCountedFromIt) {
  const Outcome outcome = ReadBytes(GetParam().make());
  ASSERT_EQ(outcome.error, 0);
  EXPECT_EQ(RejectedBlockCount(outcome.stats, outcome.salvage), GetParam().rejected);
  std::uint64_t listed = 0;
  for (const SalvageEntry& entry : outcome.salvage.entries) listed += IsRejectedBlock(entry, outcome.stats);
  EXPECT_EQ(listed, GetParam().rejected);
  EXPECT_EQ(outcome.salvage.entries.size(), GetParam().entries);
}

const RejectedCountCase kRejectedCountCases[] = {
    {"Healthy", [] { return ThreeBlockTable().bytes(); }, 0, 0},
    {"BadRecordCountInTheChain",
     [] {
       return With([](TableFixture& t) {
         ZeroRecords(t.blocks[1]);
         t.blocks[1].addDataSize = 13;
       });
     },
     1, 1},
    // Its records taken in doubt (two past-count entries), the slot after
    // them may have held one (a damaged-count entry): no block left out.
    {"DamagedCountKeepsTheBlock",
     [] {
       return With([](TableFixture& t) {
         t.blocks[1].staleTail = {t.record(4, "r4")};
         t.blocks[1].addDataSize = 13;
       });
     },
     0, 3},
    {"CutInsideTheLastBlock", [] { return ThreeBlockTable().bytes().substr(0, 0x800 + 2 * 1024 + 6 + 12 + 5); }, 1, 1},
    {"TrailingBytesNoPartOfTheTable", [] { return ThreeBlockTable().bytes() + std::string(3, '\x7F'); }, 0, 1},
    {"TrailingBytesOfABrokenChain",
     [] { return With([](TableFixture& t) { t.blocks[2].next = 9; }) + std::string(3, '\x7F'); }, 0, 2},
    {"FreeBlockNoLinkNames",
     [] {
       return With([](TableFixture& t) {
         t.addBlock({});
         t.blocks[3].addDataSize = 13;
         t.blocks[3].next = 0;
         t.blocks[3].prev = 0;
       }) + std::string(3, '\x7F');
     },
     1, 2},
};

INSTANTIATE_TEST_SUITE_P(Cases, RejectedBlocksOfTheAccount, ::testing::ValuesIn(kRejectedCountCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(DamagedTableHeader, ErrorNamesTheFileAndTheFault) {
  const std::string path = "/data/Goods.db";
  // Offset 0x04 holds the file type; the reader must refuse 9 and quote it in the message.
  const std::string bytes = ThreeBlockTable().image().patch(0x04, "\x09").bytes();
  MemorySource table = testing::InMemory(bytes, path);
  try {
    TableReader reader(table, nullptr);
    FAIL() << "opened";
  } catch (const EngineError& e) {
    const auto lines = e.lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Corrupt table/index header.");
    EXPECT_EQ(lines[1], "File: " + path);
    EXPECT_NE(lines[2].find("file type 9"), std::string::npos) << lines[2];
  }
}

TEST(DamagedTableHeader, MissingTableIsNoSuchTable) {
  testing::TempDir dir;
  EXPECT_THROW(
      {
        try {
          TableReader reader(dir.file("absent.db"));
        } catch (const EngineError& e) {
          EXPECT_EQ(e.code(), code::kNoSuchTable);
          // Rethrown so that EXPECT_THROW sees it: the inner handler checks the code, and the
          // outer check fails the test if nothing was thrown at all.
          throw;
        }
      },
      EngineError);
  EXPECT_THROW(TableReader reader(dir.path()), EngineError);  // a folder is no table
}

TEST(TableReaderRewind, ReadsTheSameRecordsAgain) {
  const std::string bytes = ThreeBlockTable().bytes();
  MemorySource table = testing::InMemory(bytes);
  TableReader reader(table, nullptr);
  RecordView record;
  int first = 0;
  while (reader.next(&record)) ++first;
  reader.rewind();
  int second = 0;
  while (reader.next(&record)) ++second;
  EXPECT_EQ(first, 8);
  EXPECT_EQ(second, 8);
  // A call past the end must keep returning false; only rewind() starts the scan over.
  EXPECT_FALSE(reader.next(&record));
}

}  // namespace
}  // namespace goodsfix::engine
