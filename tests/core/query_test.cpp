// Statements, the session and Query's execSql/open.
#include <string>

#include <gtest/gtest.h>

#include "platform/faults.h"
#include "platform/files.h"
#include "tables/engine/engine_error.h"
#include "tables/engine/query.h"
#include "tables/engine/session.h"
#include "tables/engine/statement.h"
#include "tables/engine/table_reader.h"
#include "tests/support/samples.h"
#include "tests/support/step_faults.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_dir.h"

namespace goodsfix::engine {
namespace {

// One statement text and the parts it must parse into. A kind that names a single table leaves
// source as "", and the test compares that too.
struct AcceptedCase {
  const char* text;
  Statement::Kind kind;
  const char* target;
  const char* source;
};

// Keywords match in any case, and a quote or an asterisk ends a word just as a blank does, so
// "insert\ninto\"r.db\"select*from\"s.db\"" still gives target r.db and source s.db. Whatever
// stands between the double quotes is taken whole as the name, even when it reads like SQL or
// holds a semicolon.
TEST(StatementTest, AcceptsTheThreeShapesInAnyCaseAndSpacing) {
  const AcceptedCase cases[] = {
      {"DELETE FROM \"C:\\DB\\Goods.db\"", Statement::Kind::kDelete, "C:\\DB\\Goods.db", ""},
      {"  delete\tfrom\r\n\"/t/a b.db\"  ", Statement::Kind::kDelete, "/t/a b.db", ""},
      {"INSERT INTO \"r.db\" SELECT * FROM \"Tmp_r.db\"", Statement::Kind::kInsertSelect, "r.db", "Tmp_r.db"},
      {"insert\ninto\"r.db\"select*from\"s.db\"", Statement::Kind::kInsertSelect, "r.db", "s.db"},
      {"SELECT * FROM \"x.db\"", Statement::Kind::kSelect, "x.db", ""},
      {"SeLeCt *\n FrOm \"SELECT * FROM y\"", Statement::Kind::kSelect, "SELECT * FROM y", ""},
      {"SELECT * FROM \"x'; DROP TABLE y; --.db\"", Statement::Kind::kSelect, "x'; DROP TABLE y; --.db", ""},
  };
  for (const auto& c : cases) {
    const Statement s = ParseStatement(c.text);
    EXPECT_EQ(s.kind, c.kind) << c.text;
    EXPECT_EQ(s.target, c.target) << c.text;
    EXPECT_EQ(s.source, c.source) << c.text;
  }
}

// One refused text with its error code and the entire what() text, whose parts are joined by \r\n.
struct RefusedCase {
  const char* text;
  std::uint16_t code;
  const char* message;
};

TEST(StatementTest, RefusesEverythingElseWithTheEngineErrors) {
  const RefusedCase cases[] = {
      {"UPDATE \"a.db\" SET x = 1", code::kInvalidKeyword, "Invalid use of keyword.\r\nToken: UPDATE\r\nLine Number: 1"},
      {"DELETE \"a.db\"", code::kInvalidKeyword, "Invalid use of keyword.\r\nToken: \"a.db\"\r\nLine Number: 1"},
      {"DELETE FROM a.db", code::kInvalidKeyword, "Invalid use of keyword.\r\nToken: a\r\nLine Number: 1"},
      {"DELETE FROM \"a.db\"\n WHERE x", code::kInvalidKeyword, "Invalid use of keyword.\r\nToken: WHERE\r\nLine Number: 2"},
      {"DELETE FROM \"a.db\";", code::kInvalidKeyword, "Invalid use of keyword.\r\nToken: ;\r\nLine Number: 1"},
      {"SELECT Id FROM \"a.db\"", code::kInvalidKeyword, "Invalid use of keyword.\r\nToken: Id\r\nLine Number: 1"},
      {"INSERT INTO \"a.db\" VALUES (1)", code::kInvalidKeyword, "Invalid use of keyword.\r\nToken: VALUES\r\nLine Number: 1"},
      {"SELECT * FROM \"a.db", code::kInvalidKeyword, "Invalid use of keyword.\r\nToken: \"a.db\r\nLine Number: 1"},
      {"SELECT * FROM\n\n", code::kUnexpectedEndOfCommand, "Unexpected end of command.\r\nLine Number: 3"},
      {"INSERT INTO \"a.db\"", code::kUnexpectedEndOfCommand, "Unexpected end of command.\r\nLine Number: 1"},
      {"DELETE FROM \"\"", code::kInvalidTableName, "Invalid table name.\r\nToken: \"\"\r\nLine Number: 1"},
  };
  for (const auto& c : cases) {
    try {
      ParseStatement(c.text);
      // A non-fatal failure, so the remaining cases still run.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const EngineError& e) {
      EXPECT_EQ(e.code(), c.code) << c.text;
      EXPECT_EQ(std::string(e.what()), c.message) << c.text;
    }
  }
  // Blank text is checked apart from the table because only the exception type is expected here,
  // not a code or a message.
  EXPECT_THROW(ParseStatement(" \r\n\t"), DatabaseError);
}

// Whether the engine is started is state shared by the whole process, not held by a Query, so each
// test is bracketed by shutdowns and cannot inherit a running engine from the one before.
class QueryTest : public ::testing::Test {
 protected:
  void SetUp() override { ShutdownEngine(); }
  // Runs before dir_ is destroyed, so the engine is down by the time the folder object goes.
  void TearDown() override { ShutdownEngine(); }

  // Writes a new table holding the given ids and returns its path. With no ids no block is added,
  // which makes the empty table. The counter goes up before use, so the names run t1.db, t2.db and
  // on, and two tables in one test never share a file.
  std::string table(const std::vector<int>& ids) {
    testing::TableFixture t;
    if (!ids.empty()) t.addBlock(ids);
    const std::string path = dir_.file("t" + std::to_string(++made_) + ".db");
    testing::WriteFileBytes(path, t.bytes());
    return path;
  }

  testing::TempDir dir_;
  int made_ = 0;
};

TEST_F(QueryTest, EngineStartsOnTheFirstStatementAndShutsDownCleanly) {
  EXPECT_FALSE(EngineStarted());
  Query query;
  query.setSql("SELECT * FROM \"" + table({1, 2}) + "\"");
  EXPECT_FALSE(EngineStarted());  // setting the text starts nothing
  query.open();
  EXPECT_TRUE(query.active());
  EXPECT_TRUE(EngineStarted());
  query.close();
  EXPECT_FALSE(query.active());
  EXPECT_TRUE(EngineStarted());  // the temporary database stays until shutdown
  ShutdownEngine();
  EXPECT_FALSE(EngineStarted());
}

// The fault lives only inside the inner braces; the second open() runs after the injector's scope
// has ended and must succeed on the same Query without setting its text again.
TEST_F(QueryTest, FailedStartLeavesNothingAndTheNextStatementTriesAgain) {
  const std::string path = table({1});
  Query query;
  query.setSql("SELECT * FROM \"" + path + "\"");
  {
    // Declared before the scope that holds its address, so it outlives it.
    testing::StepFaults noEngine;
    noEngine.fail(kStartEngineStep, "", 0x2108);
    const platform::ScopedFaultInjector scope(&noEngine);
    try {
      query.open();
      FAIL() << "opened without an engine";
    } catch (const EngineStartError& e) {
      EXPECT_STREQ(e.what(),
                   "An error occurred while attempting to initialize the Borland Database Engine "
                   "(error $2108)");
    }
  }
  EXPECT_FALSE(EngineStarted());
  EXPECT_FALSE(query.active());
  query.open();
  EXPECT_TRUE(query.active());
}

TEST_F(QueryTest, OpenReadsEmptyAndDamagedTablesAsTheEngineDoes) {
  Query query;
  query.setSql("SELECT * FROM \"" + table({}) + "\"");
  EXPECT_NO_THROW(query.open());  // an empty table opens

  const std::string bad = dir_.file("bad.db");
  // 88 bytes, each of value 7, in place of a header.
  testing::WriteFileBytes(bad, std::string(0x58, '\x07'));
  query.setSql("SELECT * FROM \"" + bad + "\"");
  EXPECT_FALSE(query.active());  // the new text closed the old result
  try {
    query.open();
    FAIL() << "opened a damaged header";
  } catch (const EngineError& e) {
    EXPECT_EQ(e.code(), code::kHeaderCorrupt);
    // The second line of the error must name the file; at() throws if there is no such line.
    EXPECT_EQ(e.lines().at(1), "File: " + bad);
  }
  EXPECT_FALSE(query.active());
}

// The absent table shows that execSql really runs the SELECT: its text parses well, so the error
// can only come from reaching for the file.
TEST_F(QueryTest, ExecSqlRunsASelectAndKeepsNoResult) {
  Query query;
  query.setSql("select * from \"" + table({1}) + "\"");
  EXPECT_NO_THROW(query.execSql());
  EXPECT_FALSE(query.active());
  query.setSql("select * from \"" + dir_.file("absent.db") + "\"");
  EXPECT_THROW(query.execSql(), EngineError);
}

// The exception does not mean that nothing happened: the DELETE takes effect before open() throws.
// The file is therefore read back through a separate TableReader rather than through the Query.
TEST_F(QueryTest, OpenOnAnActionStatementRunsItThenReportsNoResult) {
  const std::string path = table({1, 2, 3});
  Query query;
  query.setSql("DELETE FROM \"" + path + "\"");
  try {
    query.open();
    FAIL() << "a DELETE gave a result";
  } catch (const NoResultSetError& e) {
    EXPECT_STREQ(e.what(), "Error creating cursor handle");
  }
  EXPECT_FALSE(query.active());
  // The statement has run: the table is empty now.
  TableReader reader(path);
  RecordView record;
  EXPECT_FALSE(reader.next(&record));
}

}  // namespace
}  // namespace goodsfix::engine
