// The open check behind the "Тест" buttons: its messages and that it leaves
// the table as it was.
#include "tables/table_open_check.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "tables/error.h"
#include "tables/held_file.h"
#include "tables/path_quote.h"
#include "tests/support/held_file.h"
#include "tests/support/samples.h"
#include "tests/support/system_errors.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_dir.h"

namespace goodsfix {
namespace {

using testing::ReadFileBytes;
using testing::SamplesDir;
using testing::TempDir;
using testing::WriteFileBytes;

const std::string kNoSuchFile = "ОШИБКА! Файл не существует: ";
const std::string kCannotOpen = "ОШИБКА! Не удалось открыть GOODS.DB! Таблица повреждена!\r\n\r\n";

std::string ErrorOf(const std::string& path) {
  try {
    TestTable(path);
  } catch (const Error& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(TableOpenCheckTest, NothingToOpenGivesDoesNotExistWithThePath) {
  TempDir dir;
  const struct {
    std::string path;
  } cases[] = {
      {""},                          // an empty field
      {dir.path()},                  // a directory is not a file
      {dir.file("GoodsRes.db")},     // the result before any repair
      {dir.file("a\"b.db")},         // a quote in a name that does not exist
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf(c.path), kNoSuchFile + c.path) << c.path;
}

TEST(TableOpenCheckTest, QuoteInAnExistingPathIsRefusedBeforeAnyStatement) {
  TempDir dir;
  const std::string path = dir.file("Goods\".db");
  WriteFileBytes(path, "not a table");
  const std::string message = ErrorOf(path);
  EXPECT_EQ(message.find(kCannotOpen), std::string::npos) << message;
  EXPECT_EQ(message, QuoteInPathMessage(path));  // the repair's text too
}

TEST(TableOpenCheckTest, UnreadableTableGetsTheDamagedPrefixAndTheEngineText) {
  TempDir dir;
  const std::string path = dir.file("Goods.db");
  WriteFileBytes(path, "this is not a Paradox table");
  const std::string message = ErrorOf(path);
  ASSERT_EQ(message.rfind(kCannotOpen, 0), 0u) << message;
  EXPECT_GT(message.size(), kCannotOpen.size()) << "the engine's own text follows the prefix";
  EXPECT_EQ(ReadFileBytes(path), "this is not a Paradox table");
}

// A sound table another program holds is not called damaged: where the
// holder lets nobody read it, the test says it is held, gives the engine's
// text with the system's reason, and what to do; otherwise it opens.
TEST(TableOpenCheckTest, TableHeldByAnotherProgramIsNotCalledDamaged) {
  TempDir dir;
  const std::string path = dir.file("Goods.db");
  WriteFileBytes(path, testing::PatternTable().bytes());
  for (const testing::Holder holder : testing::kHolders) {
    testing::HeldFile hold(path, holder);
    if (testing::DeniesReading(holder)) {
      EXPECT_EQ(ErrorOf(path),
                "ОШИБКА! Не удалось открыть GOODS.DB! Таблица занята другой программой!\r\n\r\n"
                "File is locked.\r\nFile: " + path + "\r\n" +
                    platform::SystemErrorText(testing::kHeldByAnother) + "\r\n" + HeldFileAdvice())
          << testing::HolderName(holder);
    } else {
      EXPECT_EQ(TestTable(path), "Таблица открывается нормально!") << testing::HolderName(holder);
    }
  }
}

TEST(TableOpenCheckTest, SoundTablesOpenAndStayUnchanged) {
  GOODSFIX_REQUIRE_SAMPLES();
  const char* tables[] = {"delphi-db-samples/country.db",      // records
                          "delphi-hr-personal/avoir_a.db"};   // no records
  for (const char* table : tables) {
    TempDir dir;
    const std::string path = dir.copy(SamplesDir() + "/" + table, "Goods.db");
    const std::string before = ReadFileBytes(path);
    EXPECT_EQ(TestTable(path), "Таблица открывается нормально!") << table;
    EXPECT_EQ(ReadFileBytes(path), before) << table;
  }
}

}  // namespace
}  // namespace goodsfix
