#include <algorithm>
#include <string>

#include <gtest/gtest.h>

#include "tables/error.h"
#include "tables/graft_check.h"
#include "tables/format/header.h"
#include "tests/support/memory_source.h"
#include "tests/support/samples.h"
#include "tests/support/table_fixture.h"

namespace goodsfix {
namespace {

using testing::PatternTable;

// The working copy of damaged under the first 300 bytes of donor.
std::string Graft(const std::string& donor, const std::string& damaged) {
  return donor.substr(0, format::kGraftSize) + damaged.substr(format::kGraftSize);
}

GraftReport CheckBytes(const std::string& bytes) {
  engine::MemorySource workingCopy = testing::InMemory(bytes, "w.db");
  return CheckGraft(workingCopy);
}

std::string ErrorOf(const std::string& bytes) {
  try {
    CheckBytes(bytes);
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

TEST(GraftCheckTest, SameStructureParsesAndItsTailFits) {
  const std::string table = PatternTable().bytes();
  std::string damaged = table;
  for (std::size_t i = 0; i < format::kGraftSize; ++i) damaged[i] = '\x5A';
  const GraftReport report = CheckBytes(Graft(table, damaged));
  EXPECT_GT(report.blocks, 1u);
  EXPECT_EQ(report.blocksParsed, report.blocks);
  EXPECT_TRUE(report.tailFits) << report.tailProblem;
  EXPECT_FALSE(report.hasBlobFields);
}

TEST(GraftCheckTest, AFewDamagedBlocksAreNoReasonToStop) {
  std::string table = PatternTable(2000).bytes();
  table[0x800 + 2048 * 3 + 4] = '\x7F';  // block 4: impossible record count
  const GraftReport report = CheckBytes(table);
  EXPECT_EQ(report.blocksParsed + 1, report.blocks);
}

// Links are not the structure: a file cut short, blocks swapped on the disk
// or linked anew still read under the same header.
TEST(GraftCheckTest, CutSwappedOrRelinkedBlocksAreTheSameStructure) {
  const std::string table = PatternTable(400).bytes();  // five blocks of 2 KB
  auto block = [&](int n) { return table.substr(0x800 + (n - 1) * 2048, 2048); };
  std::string swapped = table;
  swapped.replace(0x800 + 2048, 2048, block(3));
  swapped.replace(0x800 + 2 * 2048, 2048, block(2));
  std::string relinked = table;
  relinked.replace(0x800 + 2 * 2048, 4, std::string("\x03\x00\x03\x00", 4));  // block 3 names itself
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"cut in the middle of block 3", table.substr(0, 0x800 + 2 * 2048 + 700)},
      {"blocks 2 and 3 swapped", swapped},
      {"block 3 linked to itself", relinked},
  };
  for (const auto& c : cases) {
    const std::string error = ErrorOf(c.bytes);
    EXPECT_EQ(error, "") << c.what;
    if (error.empty()) {
      const GraftReport report = CheckBytes(c.bytes);
      EXPECT_EQ(report.blocksParsed, report.blocks) << c.what;
    }
  }
}

// Blocks overwritten by bytes no engine wrote are damage, however many:
// the repair goes on while one block reads under the grafted header, and
// only a file with none is refused, without blaming the intact table.
TEST(GraftCheckTest, HeavyDamageIsNoReasonToRefuse) {
  const std::string table = PatternTable(2000).bytes();  // 24 blocks of 2 KB
  const std::size_t blocks = (table.size() - 0x800 + 2047) / 2048;
  std::uint32_t seed = 29;
  auto noise = [&seed](std::size_t n) {
    std::string bytes(n, '\0');
    for (char& c : bytes) {
      seed = seed * 1103515245u + 12345u;
      c = static_cast<char>((seed >> 16) & 0xFF);
    }
    return bytes;
  };
  for (const int percent : {30, 55, 75, 90, 100}) {
    SCOPED_TRACE(std::to_string(percent) + "% of the blocks overwritten");
    std::string damaged = table;
    const auto share = static_cast<std::size_t>(percent);
    const std::size_t overwritten = blocks * share / 100;
    std::size_t done = 0;
    for (std::size_t b = 0; b < blocks; ++b) {
      // Spread over the file: block b when the share passes a whole block there.
      if ((b + 1) * share / 100 == b * share / 100) continue;
      const std::size_t at = 0x800 + b * 2048;
      const std::size_t n = std::min<std::size_t>(2048, damaged.size() - at);
      damaged.replace(at, n, noise(n));
      ++done;
    }
    ASSERT_EQ(done, overwritten);
    const std::string error = ErrorOf(damaged);
    if (overwritten == blocks) {
      EXPECT_EQ(error, kNoBlockReadable);
    } else {
      EXPECT_EQ(error, "");
      if (error.empty()) {
        EXPECT_GE(CheckBytes(damaged).blocksParsed, blocks - overwritten);
      }
    }
  }
}

TEST(GraftCheckTest, DonorOfAnotherStructureIsRefused) {
  struct Case {
    const char* what;
    testing::TableFixture donor;
  } cases[] = {
      {"another record size", PatternTable(10, {{0x01, 30, "Name"}, {0x04, 4, "Count"}})},
      {"another block size", PatternTable(10, testing::kNameAndCount, 4)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf(Graft(c.donor.bytes(), PatternTable(2000).bytes())), kStructureMismatch)
        << c.what;
  }
}

// A table of one block whose count was damaged (one bit off, or past the
// block's capacity) reads under its own header: a damaged count, not
// another structure. The same block under a donor of another record size
// is still refused.
TEST(GraftCheckTest, OneBlockWithADamagedCountIsNoOtherStructure) {
  const std::string table = PatternTable(10).bytes();  // one block of 2 KB, records of 24 bytes
  auto withCount = [&](int addDataSize) {
    std::string bytes = table;
    const auto v = static_cast<std::uint16_t>(static_cast<std::int16_t>(addDataSize));
    bytes[0x800 + 4] = static_cast<char>(v & 0xFF);
    bytes[0x800 + 5] = static_cast<char>(v >> 8);
    return bytes;
  };
  EXPECT_EQ(ErrorOf(withCount(9 * 24 + 1)), "");
  EXPECT_EQ(ErrorOf(withCount((9 * 24) ^ 0x20)), "");
  EXPECT_EQ(ErrorOf(withCount(85 * 24)), "");   // one record past the block's capacity
  EXPECT_EQ(ErrorOf(withCount(0x7FFF)), "");    // past the block: not another size's block either
  const auto donor = PatternTable(10, {{0x01, 30, "Name"}, {0x04, 4, "Count"}});
  EXPECT_EQ(ErrorOf(Graft(donor.bytes(), table)), kStructureMismatch);
}

TEST(GraftCheckTest, GarbageDonorHeaderIsNotATableHeader) {
  const std::string table = PatternTable().bytes();
  EXPECT_EQ(ErrorOf(Graft(std::string(300, '\0'), table)), kNotATableHeader);
  EXPECT_EQ(ErrorOf(Graft(std::string(300, '\xFF'), table)), kNotATableHeader);
}

// Field names of another length shift the offsets: the blocks still parse,
// so the repair goes on, but the report says so.
TEST(GraftCheckTest, HeaderTailOfOtherNamesIsReportedNotRefused) {
  const auto donor = PatternTable(200, {{0x01, 20, "LongerName"}, {0x04, 4, "Count"}});
  const GraftReport report = CheckBytes(Graft(donor.bytes(), PatternTable().bytes()));
  EXPECT_EQ(report.blocksParsed, report.blocks);
  EXPECT_FALSE(report.tailFits);
  EXPECT_FALSE(report.tailProblem.empty());
}

TEST(GraftCheckTest, BlobFieldsAreSeenAndEmptyTablesPass) {
  const std::string table = PatternTable(0, {{0x01, 20, "Name"}, {0x0C, 30, "Memo"}}).bytes();
  const GraftReport report = CheckBytes(table);
  EXPECT_TRUE(report.hasBlobFields);
  EXPECT_EQ(report.blocks, 0u);
  EXPECT_EQ(CheckBytes(table.substr(0, format::kGraftSize)).blocks, 0u);
}

}  // namespace
}  // namespace goodsfix

namespace goodsfix {
namespace {

// A sound table is its own intact donor: no real table may be refused.
TEST(GraftCheckTest, EveryRealTablePassesUnderItsOwnHeader) {
  GOODSFIX_REQUIRE_SAMPLES();
  for (const std::string& name : testing::SampleTables()) {
    const std::string path = testing::SamplesDir() + "/" + name;
    try {
      const GraftReport report = CheckGraft(path);
      EXPECT_TRUE(report.tailFits) << name << ": " << report.tailProblem;
    } catch (const Error& e) {
      ADD_FAILURE() << name << ": " << e.what();
    }
  }
}

}  // namespace
}  // namespace goodsfix
