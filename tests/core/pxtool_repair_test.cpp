// pxtool repair prints the window's messages: the completion text on stdout,
// an error on stderr with the error box's full stop, and fails with a
// non-zero status.
#ifndef _WIN32  // runs pxtool through the POSIX shell

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/core/pxtool_run.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_dir.h"

namespace goodsfix {
namespace {

using testing::PatternTable;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

using testing::Pxtool;
using testing::ToolRun;

TEST(PxtoolRepairTest, ErrorsGoToStderrWithTheErrorBoxFullStop) {
  GOODSFIX_REQUIRE_PXTOOL();
  TempDir dir;
  WriteFileBytes(dir.file("d.db"), PatternTable().bytes());
  WriteFileBytes(dir.file("i.db"), PatternTable().bytes());
  struct Case {
    std::string args;
    int status;
    std::string err;
  } cases[] = {
      {"repair '" + dir.file("d.db") + "' '" + dir.file("i.db") + "' '" + dir.file("d.db") + "'", 1,
       "Задано неуникальное имя восстановленного файла!\n"},
      {"repair '" + dir.file("x.db") + "' '" + dir.file("i.db") + "' '" + dir.file("r.db") + "'", 1,
       "Cannot open file \"" + dir.file("x.db") + "\". No such file or directory.\n"},
      {"repair only-one-arg", 2, ""},
      {"repair a b c d", 2, ""},
      {"repair --structure '" + dir.file("s.txt") + "' '" + dir.file("d.db") + "' '" + dir.file("i.db") + "' '" +
           dir.file("r.db") + "'",
       2, ""},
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

// A zeroed block: the summary before the instructions, and the report with the
// counts and the block's offset and bytes.
TEST(PxtoolRepairTest, ReportListsWhatWasLeftOut) {
  GOODSFIX_REQUIRE_PXTOOL();
  TempDir dir;
  const std::string table = PatternTable().bytes();  // 200 records: 85, 85 and 30 in 2 KB blocks
  std::string damaged = table;
  damaged.replace(0, 300, std::string(300, '\x5A'));
  damaged.replace(0x800 + 2048, 2048, std::string(2048, '\0'));
  WriteFileBytes(dir.file("d.db"), damaged);
  WriteFileBytes(dir.file("i.db"), table);
  const ToolRun run = Pxtool(dir, "repair --report '" + dir.file("r.json") + "' '" + dir.file("d.db") + "' '" +
                                      dir.file("i.db") + "' '" + dir.file("r.db") + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  // The chain named the zeroed block: it held 1 to 85 records.
  EXPECT_NE(run.out.find("r.db\r\nВНИМАНИЕ! Поврежденная таблица восстановлена не полностью. "
                         "Потеряно\u00A0записей:\u00A0от\u00A01\u00A0до\u00A085\u00A0из\u00A0116–200.\r\n"
                         "Перенесено\u00A0записей:\u00A0115. "
                         "Не перенесено: поврежденных\u00A0блоков\u00A0—\u00A01.\r\nПоместите"),
            std::string::npos)
      << run.out;
  const std::string json = ReadFileBytes(dir.file("r.json"));
  EXPECT_NE(json.find("\"records\": {\"read\": 115, \"copied\": 115, \"rejected\": 0, \"doubtful\": 0, "
                      "\"setAside\": 0},\n  \"blocksRejected\": 1,\n  \"blocksDoubtful\": 0,\n"
                      "  \"recordsLost\": {\"atLeast\": 1, \"atMost\": 85},\n"
                      "  \"headerFromIntact\": null,\n"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("{\"reason\": \"zeroed-block\", \"action\": \"rejected\", \"block\": 2, \"blocks\": 1, \"offset\": 4096, "
                      "\"length\": 2048, \"records\": 0, \"detail\": \"header and first record all zero bytes\", "
                      "\"bytes\": \"" + std::string(4096, '0') + "\"}"),
            std::string::npos)
      << json;
}

// A header damaged past its first 300 bytes: the report says why the intact
// table's whole header was taken.
TEST(PxtoolRepairTest, ReportSaysWhyTheIntactHeaderWasTaken) {
  GOODSFIX_REQUIRE_PXTOOL();
  TempDir dir;
  const std::string table = PatternTable().bytes();
  std::string damaged = table;
  damaged.replace(0, 0x800, std::string(0x800, '\x5A'));
  WriteFileBytes(dir.file("d.db"), damaged);
  WriteFileBytes(dir.file("i.db"), table);
  const ToolRun run = Pxtool(dir, "repair --report '" + dir.file("r.json") + "' '" + dir.file("d.db") + "' '" +
                                      dir.file("i.db") + "' '" + dir.file("r.db") + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string json = ReadFileBytes(dir.file("r.json"));
  EXPECT_NE(json.find("\"headerFromIntact\": \"the damaged table's header past byte 300 "), std::string::npos)
      << json;
  EXPECT_NE(json.find("\"records\": {\"read\": 200, \"copied\": 200,"), std::string::npos) << json;
}

TEST(PxtoolRepairTest, ReportNeverOverwritesATableOfTheRepair) {
  GOODSFIX_REQUIRE_PXTOOL();
  TempDir dir;
  WriteFileBytes(dir.file("d.db"), PatternTable().bytes());
  WriteFileBytes(dir.file("i.db"), PatternTable().bytes());
  const std::string before = ReadFileBytes(dir.file("d.db"));
  const ToolRun run = Pxtool(dir, "repair --report '" + dir.file("d.db") + "' '" + dir.file("d.db") + "' '" +
                                      dir.file("i.db") + "' '" + dir.file("r.db") + "'");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(ReadFileBytes(dir.file("d.db")), before);
  EXPECT_FALSE(std::filesystem::exists(dir.file("r.db")));
}

// Two paths: no intact table. With --structure the structure comes from
// the file `info --structure` printed; without, from the damaged file, and
// what the evidence does not settle is refused with nothing written.
TEST(PxtoolRepairTest, TwoPathsRepairWithoutAnIntactTable) {
  GOODSFIX_REQUIRE_PXTOOL();
  TempDir dir;
  const std::string table = PatternTable().bytes();
  WriteFileBytes(dir.file("t.db"), table);
  std::string damaged = table;
  damaged.replace(0, 0x800, std::string(0x800, '\0'));
  WriteFileBytes(dir.file("d.db"), damaged);
  const ToolRun info = Pxtool(dir, "info --structure '" + dir.file("t.db") + "'");
  ASSERT_EQ(info.status, 0) << info.err;
  EXPECT_NE(info.out.find("\nversion 12\nblock size 2048\nsort order 0x4C \"DBWINUS0\"\ncode page 1252\n"
                          "table name \"fixture.db\"\nfield \"Name\" A20\nfield \"Count\" I\n"),
            std::string::npos)
      << info.out;
  WriteFileBytes(dir.file("s.txt"), info.out);
  const ToolRun run = Pxtool(dir, "repair --report '" + dir.file("r.json") + "' --structure '" + dir.file("s.txt") +
                                      "' '" + dir.file("d.db") + "' '" + dir.file("r.db") + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\r\nСтруктура таблицы взята из файла " + dir.file("s.txt") + ": полей\u00A0—\u00A02.\r\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(ReadFileBytes(dir.file("r.db")).substr(0x800), table.substr(0x800));
  EXPECT_NE(ReadFileBytes(dir.file("r.json")).find("\"intact\": \"\""), std::string::npos);

  const ToolRun inferred = Pxtool(dir, "repair '" + dir.file("d.db") + "' '" + dir.file("r2.db") + "'");
  if (inferred.status == 0) {
    EXPECT_NE(inferred.out.find("Структура таблицы восстановлена по поврежденному файлу"), std::string::npos);
  } else {
    EXPECT_EQ(inferred.status, 1);
    EXPECT_EQ(inferred.err.rfind("ОШИБКА! Структуру таблицы не удалось определить по поврежденному файлу.", 0), 0u)
        << inferred.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("r2.db")));
  }
}

TEST(PxtoolInfoTest, StructureOfATableTheEngineRefusesIsAnError) {
  GOODSFIX_REQUIRE_PXTOOL();
  TempDir dir;
  WriteFileBytes(dir.file("x.db"), std::string(4096, 'x'));
  const ToolRun run = Pxtool(dir, "info --structure '" + dir.file("x.db") + "'");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("cannot open"), std::string::npos) << run.err;
}

// The report is a file we write like any other: never a file of either
// table's family (by any name, letter case or link), never a pipe or a
// device, and an existing file is replaced in one step (a file built beside
// it takes its name), so another name of the old file keeps its bytes.
TEST(PxtoolRepairTest, ReportIsRefusedWhereItWouldMeetAFileOfTheRepairOrNoRegularFile) {
  GOODSFIX_REQUIRE_PXTOOL();
  TempDir dir;
  WriteFileBytes(dir.file("d.db"), PatternTable().bytes());
  WriteFileBytes(dir.file("i.db"), PatternTable().bytes());
  WriteFileBytes(dir.file("i.MB"), std::string(4096, 'm'));
  WriteFileBytes(dir.file("d.PX"), std::string(2048, 'p'));
  WriteFileBytes(dir.file("i.VAL"), std::string(100, 'v'));
  std::filesystem::create_symlink(dir.file("i.db"), dir.file("link-to-intact"));
  std::filesystem::create_hard_link(dir.file("d.PX"), dir.file("other-name-of-d-px"));
  ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
  // A reader on the pipe, so that a report written into it would not block
  // the test but be seen written.
  const int reader = ::open(dir.file("pipe").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const char* const refused[] = {"i.MB",  "i.mb", "d.PX", "D.px", "i.VAL", "d.Px", "link-to-intact",
                                 "other-name-of-d-px", "r.db", "Tmp_r.db", "r.MB", "pipe", "."};
  const std::vector<std::string> names = {"d.db", "i.db", "i.MB", "d.PX", "i.VAL"};
  std::vector<std::string> before;
  for (const std::string& name : names) before.push_back(ReadFileBytes(dir.file(name)));
  for (const char* report : refused) {
    SCOPED_TRACE(report);
    const ToolRun run = Pxtool(dir, "repair --report '" + dir.file(report) + "' '" + dir.file("d.db") + "' '" +
                                        dir.file("i.db") + "' '" + dir.file("r.db") + "'");
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(dir.file(report)), std::string::npos) << run.err;
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(ReadFileBytes(dir.file(names[i])), before[i]) << names[i];
    EXPECT_FALSE(std::filesystem::exists(dir.file("r.db")));
  }
  // Without an intact table the report is checked the same way, and may
  // not be the structure file either.
  const std::string refusedWithout[][2] = {{"d.PX", ""}, {"r.MB", ""}, {"pipe", ""}, {"s.txt", "s.txt"}};
  WriteFileBytes(dir.file("s.txt"), "version 12\n");
  for (const auto& [report, structure] : refusedWithout) {
    SCOPED_TRACE(report);
    const std::string option = structure.empty() ? "" : " --structure '" + dir.file(structure) + "'";
    const ToolRun run = Pxtool(dir, "repair --report '" + dir.file(report) + "'" + option + " '" + dir.file("d.db") +
                                        "' '" + dir.file("r.db") + "'");
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(dir.file(report)), std::string::npos) << run.err;
    EXPECT_EQ(ReadFileBytes(dir.file("s.txt")), "version 12\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("r.db")));
  }
  char byte = 0;
  EXPECT_EQ(::read(reader, &byte, 1), 0);  // nothing was written into the pipe
  ::close(reader);

  // An existing report of an earlier run is replaced whole; its other name
  // keeps the old bytes.
  WriteFileBytes(dir.file("r.json"), std::string(100000, 'o'));
  std::filesystem::create_hard_link(dir.file("r.json"), dir.file("old.json"));
  const ToolRun run = Pxtool(dir, "repair --report '" + dir.file("r.json") + "' '" + dir.file("d.db") + "' '" +
                                      dir.file("i.db") + "' '" + dir.file("r.db") + "'");
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string json = ReadFileBytes(dir.file("r.json"));
  EXPECT_EQ(json.front(), '{');
  EXPECT_EQ(json.find('o' + std::string(10, 'o')), std::string::npos);
  EXPECT_EQ(ReadFileBytes(dir.file("old.json")), std::string(100000, 'o'));
  for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().find("r.json."), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace goodsfix

#endif  // _WIN32
