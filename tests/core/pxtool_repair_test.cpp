// pxtool repair prints the window's messages: the completion text on stdout,
// an error on stderr with the error box's full stop, and fails with a
// non-zero status.
#ifndef _WIN32  // runs pxtool through the POSIX shell

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/core/pxtool_run.h"
#include "tests/core/repair_fixture.h"
#include "tests/support/temp_dir.h"

namespace goodsfix {
namespace {

using testing::MakeTable;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

using testing::Pxtool;
using testing::ToolRun;

TEST(PxtoolRepairTest, ErrorsGoToStderrWithTheErrorBoxFullStop) {
  GOODSFIX_REQUIRE_PXTOOL();
  TempDir dir;
  WriteFileBytes(dir.file("d.db"), MakeTable({}));
  WriteFileBytes(dir.file("i.db"), MakeTable({}));
  struct Case {
    std::string args;
    int status;
    std::string err;
  } cases[] = {
      {"repair '" + dir.file("d.db") + "' '" + dir.file("i.db") + "' '" + dir.file("d.db") + "'", 1,
       "Задано неуникальное имя восстановленного файла!\n"},
      {"repair '" + dir.file("x.db") + "' '" + dir.file("i.db") + "' '" + dir.file("r.db") + "'", 1,
       "Cannot open file \"" + dir.file("x.db") + "\". No such file or directory.\n"},
      {"repair only-two args", 2, ""},
  };
  for (const Case& c : cases) {
    const ToolRun run = Pxtool(dir, c.args);
    EXPECT_EQ(run.status, c.status) << c.args;
    EXPECT_EQ(run.out, "") << c.args;
    if (!c.err.empty()) {
      EXPECT_EQ(run.err, c.err) << c.args;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("Tmp_r.db")));
}

}  // namespace
}  // namespace goodsfix

#endif  // _WIN32
