// The companion files around a written table: secondary indexes go, lock
// files and the .VAL stay, a .PX that does not belong to the table goes;
// and a source that cannot be read changes nothing.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "tables/engine/engine_error.h"
#include "tables/engine/query.h"
#include "tables/engine/table_writer.h"
#include "tests/core/writer_fixtures.h"

namespace goodsfix::testing {
namespace {

namespace fs = std::filesystem;

// Orders over three blocks, keyed, text in code page 437.
TableFixture Orders() {
  TableFixture t = OrdersShape();
  t.codePage = 437;
  std::vector<std::string> records;
  for (int n = 1; n <= 150; ++n) {
    records.push_back(t.record({static_cast<double>(n), "customer " + std::to_string(n % 7), n * 1.25}));
  }
  t.addRecords(records);
  return t;
}

class TableFamilyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    target_ = orders_.write(dir_.file("ORDERS.DB"));
    source_ = orders_.write(dir_.file("SOURCE.DB"));
  }
  bool Exists(const std::string& name) const { return fs::exists(dir_.file(name)); }
  TempDir dir_;
  TableFixture orders_ = Orders();
  std::string target_;
  std::string source_;  // a second copy of the orders, with its own .PX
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
  WriteFileBytes(dir_.file("ORDERS.PX"), Customers().primaryIndex());
  const auto notes = engine::EmptyTable(target_);
  EXPECT_FALSE(Exists("ORDERS.PX"));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("removed"), std::string::npos);
}

TEST_F(TableFamilyTest, DifferentLanguageDriverIsNotedAndTextCopiedUnchanged) {
  engine::EmptyTable(target_);
  std::string bytes = ReadFileBytes(target_);
  bytes[0x6A] = static_cast<char>(0xE3);  // code page 1251 in place of 437
  bytes[0x6B] = 0x04;
  WriteFileBytes(target_, bytes);
  const engine::AppendReport report = engine::AppendAll(target_, source_);
  ASSERT_EQ(report.notes.size(), 2u);
  EXPECT_NE(report.notes[1].find("code page 437) differs"), std::string::npos) << report.notes[1];
  EXPECT_EQ(DumpLines(target_), DumpLines(source_));
}

TEST_F(TableFamilyTest, UnreadableSourceChangesNothing) {
  const std::string before = ReadFileBytes(target_);
  EXPECT_THROW(engine::AppendAll(target_, dir_.file("MISSING.DB")), engine::EngineError);
  WriteFileBytes(dir_.file("JUNK.DB"), std::string(4096, 'j'));
  EXPECT_THROW(engine::AppendAll(target_, dir_.file("JUNK.DB")), engine::EngineError);
  EXPECT_EQ(ReadFileBytes(target_), before);
  EXPECT_FALSE(Exists("ORDERS.DB.gfnew"));
}

TEST_F(TableFamilyTest, TableHeldOpenByAnotherIsLeftAlone) {
  platform::File holder =
      platform::File::Open(target_, platform::OpenMode::kRead, platform::Sharing::kExclusive);
  const std::string before = ReadFileBytes(target_);
  try {
    engine::EmptyTable(target_);
    FAIL() << "emptied a table someone holds";
  } catch (const engine::EngineError& e) {
    EXPECT_EQ(std::string(e.what()), "File is locked.\r\nTable: " + target_);
  }
  EXPECT_EQ(ReadFileBytes(target_), before);
}

TEST_F(TableFamilyTest, KeyedTableIntoItselfIsAKeyViolationThatLosesNothing) {
  const auto before = DumpLines(target_);
  EXPECT_THROW(engine::AppendAll(target_, target_), engine::EngineError);
  EXPECT_EQ(DumpLines(target_), before);
}

TEST_F(TableFamilyTest, UnkeyedTableIntoItselfDoublesItsRecords) {
  TableFixture unkeyed;
  unkeyed.addBlock({1, 2, 3});
  unkeyed.addBlock({4, 5});
  const std::string contacts = unkeyed.write(dir_.file("CONTACTS.DB"));
  auto expected = DumpLines(contacts);
  const auto once = expected;
  expected.insert(expected.end(), once.begin(), once.end());
  engine::AppendAll(contacts, contacts);
  EXPECT_EQ(DumpLines(contacts), expected);
}

// The three statements of a repair, through the query object: the result
// (a copy of the intact table) emptied, filled from the working copy (the
// intact header grafted onto a damaged file), then opened.
TEST_F(TableFamilyTest, RepairStatementsThroughTheQueryObject) {
  const std::string intact = orders_.bytes();
  std::string damaged = intact;
  std::fill(damaged.begin(), damaged.begin() + 300, '\xEE');
  const std::string working = dir_.file("Tmp_RESULT.DB");
  WriteFileBytes(working, intact.substr(0, 300) + damaged.substr(300));
  const std::string result = dir_.file("RESULT.DB");
  WriteFileBytes(result, intact);

  engine::Query query;
  query.setSql("DELETE FROM \"" + result + "\"");
  query.execSql();
  query.setSql("INSERT INTO \"" + result + "\" SELECT * FROM \"" + working + "\"");
  query.execSql();
  query.setSql("SELECT * FROM \"" + result + "\"");
  query.open();
  EXPECT_TRUE(query.active());
  query.close();
  EXPECT_EQ(DumpLines(result), DumpLines(source_));
  EXPECT_EQ(DumpLines(result).size(), 150u);
  const std::size_t headerSize = orders_.header().size();
  EXPECT_EQ(ReadFileBytes(result).substr(headerSize), intact.substr(headerSize));
}

}  // namespace
}  // namespace goodsfix::testing
