// The check on a keyed table whose records, read in the order of its
// links, do not follow their keys: the engine looks records up by key and
// misses those out of order, so such a table is damaged even where every
// block and record reads.
#include <string>

#include <gtest/gtest.h>

#include "tables/check.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_dir.h"

namespace goodsfix {
namespace {

using testing::TableFixture;

struct Case {
  const char* name;
  std::vector<std::vector<int>> blocks;
  bool keyed;
  bool damaged;
};

TEST(CheckKeyOrder, AKeyedTableOutOfKeyOrderIsDamaged) {
  const Case cases[] = {
      {"keyed, in order", {{1, 2, 3}, {4, 5}, {6, 7, 8}}, true, false},
      {"keyed, blocks swapped in the chain", {{4, 5, 6}, {1, 2, 3}}, true, true},
      {"keyed, one record out of order", {{1, 3, 2}, {4, 5}}, true, true},
      {"keyed, a key repeated", {{1, 2, 2}, {4, 5}}, true, true},
      {"unkeyed, any order", {{4, 5, 6}, {1, 2, 3}}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TableFixture t;
    t.keyFields = c.keyed ? 1 : 0;
    t.primaryIndexFile = false;
    for (const auto& ids : c.blocks) t.addBlock(ids);
    testing::TempDir dir;
    const TableVerdict verdict = CheckTable(t.write(dir.file("t.db")));
    std::string reasons;
    for (const std::string& r : verdict.reasons) reasons += r + "; ";
    EXPECT_EQ(verdict.status, c.damaged ? TableVerdict::Status::kDamaged : TableVerdict::Status::kOk) << reasons;
    EXPECT_EQ(reasons.find("out of key order") != std::string::npos, c.damaged) << reasons;
  }
}

}  // namespace
}  // namespace goodsfix
