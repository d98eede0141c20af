// The repair of a table whose header is damaged past its first 300 bytes
// (one unreadable 512-byte sector at the start of the file, or noise over
// the names): the graft replaces only 300 bytes, so the working copy takes
// the intact table's whole header where the damaged file's part past them
// does not read or names another structure, and the report and the
// message say so. Where that part reads as the intact table's structure,
// it is kept.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tables/completion_message.h"
#include "tables/engine/query.h"
#include "tables/engine/table_reader.h"
#include "tables/repair.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_dir.h"

namespace goodsfix {
namespace {

using testing::FixtureField;
using testing::TableFixture;
using testing::TableImage;
using testing::TempDir;

// Id (I) and Name (A20), or Id and 99 short numbers: a field list that
// itself runs past byte 300.
TableFixture Table(bool manyFields) {
  std::vector<FixtureField> fields = {{0x04, 4, "Id"}, {0x01, 20, "Name"}};
  if (manyFields) {
    fields.resize(1);
    for (int i = 1; i < 100; ++i) fields.push_back({0x03, 2, "F" + std::to_string(i)});
  }
  TableFixture t(fields);
  std::vector<std::string> records;
  for (int id = 1; id <= 60; ++id) {
    std::vector<testing::FieldValue> values = {std::int64_t{id}};
    if (!manyFields) values.emplace_back("name " + std::to_string(id));
    records.push_back(t.record(values));
  }
  t.addRecords(records);
  return t;
}

struct Case {
  const char* name;
  bool manyFields;
  std::size_t damagedBytes;  // from the file's start
  bool zero;                 // zero bytes, else bytes no engine writes
  bool headerFromIntact;
};

std::string Noise(std::size_t n) {
  std::string bytes(n, '\0');
  std::uint32_t seed = 17;
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>((seed >> 16) & 0xFF);
  }
  return bytes;
}

TEST(RepairHeaderTail, TakesTheIntactHeaderWhereTheDamagedOnePastTheGraftFails) {
  const Case cases[] = {
      {"300 bytes of noise: the rest of the header serves", false, 300, false, false},
      {"a zeroed 512-byte sector", false, 512, true, true},
      {"a zeroed 512-byte sector, 100 fields", true, 512, true, true},
      {"the header's first 2 KB as noise", false, 2048, false, true},
      {"the header's first 2 KB as noise, 100 fields", true, 2048, false, true},
  };
  for (const Case& c : cases) {
    for (const bool emptied : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (emptied ? ", emptied intact table" : ", full intact table"));
      TempDir dir;
      const TableFixture table = Table(c.manyFields);
      table.write(dir.file("i.db"));
      TableImage image = table.image();
      ASSERT_LE(c.damagedBytes, image.headerSize());
      if (c.zero) image.zero(0, c.damagedBytes);
      else image.patch(0, Noise(c.damagedBytes));
      image.write(dir.file("d.db"));
      if (emptied) {
        engine::Query query;
        query.setSql("DELETE FROM \"" + dir.file("i.db") + "\"");
        query.execSql();
      }
      RepairOutcome outcome;
      ASSERT_NO_THROW(outcome = RepairTable(dir.file("d.db"), dir.file("i.db"), dir.file("r.db")));
      EXPECT_EQ(!outcome.headerFromIntact.empty(), c.headerFromIntact) << outcome.headerFromIntact;
      EXPECT_FALSE(outcome.salvage.lostSomething());
      // The message tells it, with no warning: nothing was lost by it.
      const bool told = outcome.message.find("использовано описание из неповрежденной таблицы") != std::string::npos;
      EXPECT_EQ(told, c.headerFromIntact) << outcome.message;
      EXPECT_EQ(outcome.message.find(kLossMark), std::string::npos) << outcome.message;
      engine::TableReader result(dir.file("r.db"));
      std::vector<std::string> got;
      for (engine::RecordView r; result.next(&r);) got.emplace_back(r.bytes.begin(), r.bytes.end());
      std::vector<std::string> want;
      for (const auto& block : table.blocks)
        for (const std::string& record : block.records) want.push_back(record);
      EXPECT_EQ(got, want);
    }
  }
}

}  // namespace
}  // namespace goodsfix
