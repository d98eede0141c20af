#include <gtest/gtest.h>

#include "tables/error.h"
#include "tables/graft_check.h"
#include "tables/format/header.h"
#include "tests/core/repair_fixture.h"
#include "tests/support/temp_dir.h"

namespace goodsfix {
namespace {

using testing::MakeTable;
using testing::TableShape;
using testing::TempDir;
using testing::WriteFileBytes;

// The working copy of damaged under the first 300 bytes of donor.
std::string Graft(const std::string& donor, const std::string& damaged) {
  return donor.substr(0, format::kGraftSize) + damaged.substr(format::kGraftSize);
}

GraftReport CheckBytes(const std::string& bytes) {
  TempDir dir;
  WriteFileBytes(dir.file("w.db"), bytes);
  return CheckGraft(dir.file("w.db"));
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
  const std::string table = MakeTable({});
  std::string damaged = table;
  for (std::size_t i = 0; i < format::kGraftSize; ++i) damaged[i] = '\x5A';
  const GraftReport report = CheckBytes(Graft(table, damaged));
  EXPECT_GT(report.blocks, 1u);
  EXPECT_EQ(report.blocksParsed, report.blocks);
  EXPECT_TRUE(report.tailFits) << report.tailProblem;
  EXPECT_FALSE(report.hasBlobFields);
}

TEST(GraftCheckTest, AFewDamagedBlocksAreNoReasonToStop) {
  TableShape shape;
  shape.records = 2000;
  std::string table = MakeTable(shape);
  table[0x800 + 2048 * 3 + 4] = '\x7F';  // block 4: impossible record count
  const GraftReport report = CheckBytes(table);
  EXPECT_EQ(report.blocksParsed + 1, report.blocks);
}

TEST(GraftCheckTest, DonorOfAnotherStructureIsRefused) {
  TableShape damaged_shape;
  damaged_shape.records = 2000;
  struct Case {
    const char* what;
    TableShape donor;
  } cases[] = {
      {"another record size", {{{0x01, 30}, {0x04, 4}}, {"Name", "Count"}, 2, 10}},
      {"another block size", {{{0x01, 20}, {0x04, 4}}, {"Name", "Count"}, 4, 10}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf(Graft(MakeTable(c.donor), MakeTable(damaged_shape))), kStructureMismatch)
        << c.what;
  }
}

TEST(GraftCheckTest, GarbageDonorHeaderIsNotATableHeader) {
  const std::string table = MakeTable({});
  EXPECT_EQ(ErrorOf(Graft(std::string(300, '\0'), table)), kNotATableHeader);
  EXPECT_EQ(ErrorOf(Graft(std::string(300, '\xFF'), table)), kNotATableHeader);
}

// Field names of another length shift the offsets: the blocks still parse,
// so the repair goes on, but the report says so.
TEST(GraftCheckTest, HeaderTailOfOtherNamesIsReportedNotRefused) {
  TableShape donor;
  donor.names = {"LongerName", "Count"};
  const GraftReport report = CheckBytes(Graft(MakeTable(donor), MakeTable({})));
  EXPECT_EQ(report.blocksParsed, report.blocks);
  EXPECT_FALSE(report.tailFits);
  EXPECT_FALSE(report.tailProblem.empty());
}

TEST(GraftCheckTest, BlobFieldsAreSeenAndEmptyTablesPass) {
  TableShape shape;
  shape.fields = {{0x01, 20}, {0x0C, 30}};
  shape.names = {"Name", "Memo"};
  shape.records = 0;
  std::string table = MakeTable(shape);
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
