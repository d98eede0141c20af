// The companion files around a written table: secondary indexes go, lock
// files and the .VAL stay, a .PX that does not belong to the table goes;
// and a source that cannot be read changes nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "tables/engine/engine_error.h"
#include "tables/engine/table_writer.h"
#include "tests/core/writer_fixtures.h"

namespace goodsfix::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kOrders[] = "paradoxdriver/db/ORDERS.DB";

class TableFamilyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GOODSFIX_REQUIRE_SAMPLES();
    target_ = CopyFamily(dir_, kOrders);
  }
  bool Exists(const std::string& name) const { return fs::exists(dir_.file(name)); }
  TempDir dir_;
  std::string target_;
};

TEST_F(TableFamilyTest, SecondaryIndexesGoLockFilesAndValidityChecksStay) {
  for (const char* name : {"ORDERS.X02", "ORDERS.Y02", "ORDERS.XG0", "ORDERS.YG0"}) {
    WriteFileBytes(dir_.file(name), "stale index");
  }
  for (const char* name : {"PDOXUSRS.LCK", "PARADOX.LCK", "ORDERS.VAL", "ORDERSX.X02"}) {
    WriteFileBytes(dir_.file(name), "keep me");
  }
  const auto notes = engine::EmptyTable(target_);
  EXPECT_EQ(notes.size(), 5u);  // the .PX rebuilt, four indexes removed
  for (const char* name : {"ORDERS.X02", "ORDERS.Y02", "ORDERS.XG0", "ORDERS.YG0"}) {
    EXPECT_FALSE(Exists(name)) << name;
  }
  for (const char* name : {"PDOXUSRS.LCK", "PARADOX.LCK", "ORDERS.VAL", "ORDERSX.X02"}) {
    EXPECT_EQ(ReadFileBytes(dir_.file(name)), "keep me") << name;
  }
}

TEST_F(TableFamilyTest, IndexOfAnotherTableIsRemovedNotTrusted) {
  dir_.copy(SamplePath("paradoxdriver/db/CUSTOMER.PX"), "ORDERS.PX");
  const auto notes = engine::EmptyTable(target_);
  EXPECT_FALSE(Exists("ORDERS.PX"));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("removed"), std::string::npos);
}

TEST_F(TableFamilyTest, UnreadableSourceChangesNothing) {
  const std::string before = ReadFileBytes(target_);
  EXPECT_THROW(engine::AppendAll(target_, dir_.file("MISSING.DB")), engine::EngineError);
  WriteFileBytes(dir_.file("JUNK.DB"), std::string(4096, 'j'));
  EXPECT_THROW(engine::AppendAll(target_, dir_.file("JUNK.DB")), engine::EngineError);
  EXPECT_EQ(ReadFileBytes(target_), before);
  EXPECT_FALSE(Exists("ORDERS.DB.gfnew"));
}

TEST_F(TableFamilyTest, KeyedTableIntoItselfIsAKeyViolationThatLosesNothing) {
  const auto before = DumpLines(target_);
  EXPECT_THROW(engine::AppendAll(target_, target_), engine::EngineError);
  EXPECT_EQ(DumpLines(target_), before);
}

TEST_F(TableFamilyTest, UnkeyedTableIntoItselfDoublesItsRecords) {
  const std::string contacts = dir_.copy(SamplePath("paradoxdriver/db/CONTACTS.DB"), "CONTACTS.DB");
  auto expected = DumpLines(contacts);
  const auto once = expected;
  expected.insert(expected.end(), once.begin(), once.end());
  engine::AppendAll(contacts, contacts);
  EXPECT_EQ(DumpLines(contacts), expected);
}

}  // namespace
}  // namespace goodsfix::testing
