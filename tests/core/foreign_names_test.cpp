// Files the repair and the statements only read are never written through
// a name that happens to lead to them: a replacement or working name that is
// a link to them, or a result sharing their base name (and so the companion
// files the engine finds by base name). Nothing else that happens to carry
// one of our names is touched either.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/files.h"
#include "tables/engine/engine_error.h"
#include "tables/engine/table_writer.h"
#include "tables/error.h"
#include "tables/repair.h"
#include "tests/support/folder_snapshot.h"
#include "tests/support/samples.h"
#include "tests/support/system_errors.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_dir.h"

namespace goodsfix {
namespace {

namespace fs = std::filesystem;
using testing::FolderSnapshot;
using testing::PatternTable;
using testing::SnapshotFolder;
using testing::TempDir;
using testing::WriteFileBytes;

const char kNotUnique[] = "Задано неуникальное имя восстановленного файла!";

enum class Link { kHard, kSymbolic };

void MakeLink(Link kind, const std::string& to, const std::string& at) {
  if (kind == Link::kHard) {
    fs::create_hard_link(to, at);
  } else {
    fs::create_symlink(to, at);
  }
}

std::string RepairMessage(const std::string& damaged, const std::string& intact,
                          const std::string& result) {
  try {
    Repair(damaged, intact, result);
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

// A damaged table Goods.db with its index, blob file, secondary indexes and
// .VAL, and an intact one in Office/ with its own.
struct Sources {
  explicit Sources(const TempDir& folder) : dir(folder) {
    fs::create_directory(office);
    std::string bytes = PatternTable().bytes();
    std::fill(bytes.begin(), bytes.begin() + 300, '\0');
    WriteFileBytes(damaged, bytes);
    WriteFileBytes(intact, PatternTable().bytes());
    for (const char* ext : {".PX", ".mb", ".X02", ".Y02", ".XG0", ".VAL"}) {
      WriteFileBytes(dir.file(std::string("Goods") + ext), std::string("damaged ") + ext);
      WriteFileBytes(office + "/Goods" + ext, std::string("intact ") + ext);
    }
  }
  const TempDir& dir;
  std::string office = dir.file("Office");
  std::string damaged = dir.file("Goods.db");
  std::string intact = office + "/Goods.db";
};

TEST(ForeignNamesTest, ResultWhoseFilesWouldBeTheSourcesFilesIsRefusedBeforeAnythingIsOpened) {
  struct Case {
    const char* what;
    const char* result;  // in the damaged table's folder
    std::function<void(const Sources&)> make = [](const Sources&) {};
  } cases[] = {
      // The engine finds companion files by base name.
      {"result beside the damaged table with its base name", "Goods.new"},
      {"result beside the intact table with its base name", "Office/Goods.res"},
      {"result without an extension, the damaged table's base name", "Goods"},
      // The replacement files the engine creates beside what it rebuilds.
      {"the result's replacement is a hard link to the damaged table", "R.db",
       [](const Sources& s) { MakeLink(Link::kHard, s.damaged, s.dir.file("R.db.gfnew")); }},
      {"the staged result's replacement is a hard link to the intact table", "R.db",
       [](const Sources& s) { MakeLink(Link::kHard, s.intact, s.dir.file("Tmp_New_R.db.gfnew")); }},
      {"the result's index replacement is a hard link to the damaged index", "R.db",
       [](const Sources& s) { MakeLink(Link::kHard, s.dir.file("Goods.PX"), s.dir.file("R.PX.gfnew")); }},
      {"the working copy's blob file is a hard link to the intact one", "R.db",
       [](const Sources& s) { MakeLink(Link::kHard, s.office + "/Goods.mb", s.dir.file("Tmp_R.mb")); }},
      {"a secondary index of the result is the damaged one", "R.db",
       [](const Sources& s) { MakeLink(Link::kHard, s.dir.file("Goods.X02"), s.dir.file("R.X02")); }},
#ifndef _WIN32
      {"the result's replacement is a symbolic link to the intact table", "R.db",
       [](const Sources& s) { MakeLink(Link::kSymbolic, s.intact, s.dir.file("R.db.gfnew")); }},
      {"the result is a symbolic link to the damaged table", "R.db",
       [](const Sources& s) { MakeLink(Link::kSymbolic, s.damaged, s.dir.file("R.db")); }},
      {"the staged result's blob file is a symbolic link to the damaged one", "R.db",
       [](const Sources& s) { MakeLink(Link::kSymbolic, s.dir.file("Goods.mb"), s.dir.file("Tmp_New_R.mb")); }},
#endif
  };
  for (const Case& c : cases) {
    TempDir dir;
    const Sources sources(dir);
    c.make(sources);
    const FolderSnapshot here = SnapshotFolder(dir.path()), office = SnapshotFolder(sources.office);
    EXPECT_EQ(RepairMessage(sources.damaged, sources.intact, dir.file(c.result)), kNotUnique)
        << c.what;
    EXPECT_EQ(SnapshotFolder(dir.path()), here) << c.what;
    EXPECT_EQ(SnapshotFolder(sources.office), office) << c.what;
  }
}

// A statement's replacement name that leads to another table: the statement
// fails, saying why, and neither table nor the link changes.
TEST(ForeignReplacementTest, StatementNeverWritesThroughItsReplacementName) {
  struct Case {
    const char* what;
    Link link;
    const char* name;  // the name the link gets, beside the table t.db
  } cases[] = {
      {"t.db.gfnew a hard link", Link::kHard, "t.db.gfnew"},
      {"t.mb.gfnew a hard link", Link::kHard, "t.mb.gfnew"},
#ifndef _WIN32
      {"t.db.gfnew a symbolic link", Link::kSymbolic, "t.db.gfnew"},
      {"t.mb.gfnew a symbolic link", Link::kSymbolic, "t.mb.gfnew"},
#endif
  };
  // The engine creates a .MB for the memo.
  const std::string with_memo = PatternTable(200, {{0x01, 20, "Name"}, {0x0C, 30, "Memo"}}).bytes();
  for (const Case& c : cases) {
    TempDir dir;
    WriteFileBytes(dir.file("t.db"), with_memo);
    WriteFileBytes(dir.file("other.db"), PatternTable().bytes());
    MakeLink(c.link, dir.file("other.db"), dir.file(c.name));
    const FolderSnapshot before = SnapshotFolder(dir.path());
    const std::function<void()> statements[] = {
        [&] { engine::EmptyTable(dir.file("t.db")); },
        [&] { engine::AppendAll(dir.file("t.db"), dir.file("t.db")); }};
    for (const auto& statement : statements) {
      try {
        statement();
        ADD_FAILURE() << c.what << ": the statement went ahead";
      } catch (const engine::EngineError& e) {
        EXPECT_EQ(e.code(), engine::code::kWriteError) << c.what;
        EXPECT_EQ(e.lines().back(), platform::SystemErrorText(testing::kFileExists)) << c.what;
      }
      EXPECT_EQ(SnapshotFolder(dir.path()), before) << c.what;
    }
  }
}

// Something of someone else's under the working copy's name: left alone,
// and the repair says why it cannot go on.
TEST(ForeignWorkingNameTest, AnythingButALeftoverOfOursIsLeftAlone) {
  struct Case {
    const char* what;
    std::function<void(const TempDir&)> make;
  } cases[] = {
      {"a hard link to another file",
       [](const TempDir& d) { MakeLink(Link::kHard, d.file("other.db"), d.file("Tmp_R.db")); }},
      {"a folder", [](const TempDir& d) { fs::create_directory(d.file("Tmp_R.db")); }},
#ifndef _WIN32
      {"a symbolic link to another file",
       [](const TempDir& d) { MakeLink(Link::kSymbolic, d.file("other.db"), d.file("Tmp_R.db")); }},
      {"a dangling symbolic link",
       [](const TempDir& d) { MakeLink(Link::kSymbolic, d.file("nowhere.db"), d.file("Tmp_R.db")); }},
#endif
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::string damaged = PatternTable().bytes();
    std::fill(damaged.begin(), damaged.begin() + 300, '\0');
    WriteFileBytes(dir.file("d.db"), damaged);
    WriteFileBytes(dir.file("i.db"), PatternTable().bytes());
    WriteFileBytes(dir.file("other.db"), "someone else's");
    c.make(dir);
    const FolderSnapshot before = SnapshotFolder(dir.path());
    const std::string message = RepairMessage(dir.file("d.db"), dir.file("i.db"), dir.file("R.db"));
    EXPECT_EQ(message.rfind("Cannot create file \"" + dir.file("Tmp_R.db") + "\". ", 0), 0u)
        << c.what << ": " << message;
    EXPECT_EQ(SnapshotFolder(dir.path()), before) << c.what;
  }
}

}  // namespace
}  // namespace goodsfix
