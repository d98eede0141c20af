/*
 * Checks how the engine's error types build the text that what() returns, from a code, context
 * lines or a stack of entries.
 */
#include "tables/engine/engine_error.h"

#include <gtest/gtest.h>

namespace goodsfix::engine {
namespace {

TEST(EngineErrorTest, MainTextThenContextLinesJoinedWithCrLf) {
  EngineError error(code::kHeaderCorrupt, {FileContext("C:\\DB\\Goods.db")});
  EXPECT_STREQ(error.what(), "Corrupt table/index header.\r\nFile: C:\\DB\\Goods.db");
  EXPECT_EQ(error.code(), 0x2301);
}

// The second entry repeats the first's code and, apart from case and surrounding blanks, its text,
// so it adds nothing. The third has no text of its own and adds only the text of its code.
TEST(EngineErrorTest, SkipsDuplicatesIgnoringCaseEmptyTextsAndTrimsContext) {
  std::vector<EngineError::Entry> stack = {
      {code::kKeyViolation, 0, "  Table: a.db \r\n"},
      {code::kKeyViolation, 0, "TABLE: A.DB"},
      {code::kNoDiskSpace, 0, ""},
      {0x7777, 5, "native entries add no code text"},
  };
  EngineError error(code::kKeyViolation, stack);
  EXPECT_EQ(std::string(error.what()),
            "Key violation.\r\nTable: a.db\r\nInsufficient disk space.\r\n"
            "native entries add no code text");
}

// The code is padded to four upper-case hex digits, so 0x00AB keeps its zeros.
TEST(EngineErrorTest, UnknownCodeWithoutTextsGivesHexTemplate) {
  EXPECT_STREQ(EngineError(0x00AB).what(), "BDE error $00AB");
  EXPECT_STREQ(EngineError(0xBEEF).what(), "BDE error $BEEF");
}

TEST(EngineErrorTest, StartFailureMessage) {
  EXPECT_STREQ(EngineStartError(0x210B).what(),
               "An error occurred while attempting to initialize the Borland Database Engine "
               "(error $210B)");
}

TEST(EngineErrorTest, NoResultSet) {
  EXPECT_STREQ(NoResultSetError().what(), "Error creating cursor handle");
}

}  // namespace
}  // namespace goodsfix::engine
