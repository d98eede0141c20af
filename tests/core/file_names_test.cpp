// The names of a table's files: the folder rule of each system, companion
// names in the table's letter case, and the whole family.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/paths.h"
#include "tables/format/file_names.h"

namespace goodsfix::format {
namespace {

bool Contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// folder keeps its closing separator; base is the whole path less its last extension.
struct PathCase {
  const char* path;
  const char* folder;
  const char* base;  // BasePath
};

#ifdef _WIN32
// A drive's colon ends the folder as a slash does, and the dot in the folder name a.b starts no
// extension.
const PathCase kPathCases[] = {
    {"C:\\db\\Goods.db", "C:\\db\\", "C:\\db\\Goods"},
    {"C:/db/Goods.db", "C:/db/", "C:/db/Goods"},
    {"C:Goods.db", "C:", "C:Goods"},
    {"\\\\server\\share\\a.b\\Goods", "\\\\server\\share\\a.b\\", "\\\\server\\share\\a.b\\Goods"},
    {"Goods.db", "", "Goods"},
    {"db\\", "db\\", "db\\"},
};
#else
// The backslash in a.b\c does not separate, so the extension runs from the dot to the end and
// dir/a is left. The name .hidden is all extension, which leaves only the folder.
const PathCase kPathCases[] = {
    {"/data/shop/Goods.db", "/data/shop/", "/data/shop/Goods"},
    {"Goods.db", "", "Goods"},
    {"/data/shop/", "/data/shop/", "/data/shop/"},
    {"a/b.c/Goods", "a/b.c/", "a/b.c/Goods"},
    // A backslash or a colon is part of a name here.
    {"x\\y.db", "", "x\\y"},
    {"dir/a.b\\c", "dir/", "dir/a"},
    {"C:Goods.db", "", "C:Goods"},
    {"/data/.hidden", "/data/", "/data/"},
};
#endif

TEST(FileNamesTest, FolderNameAndBaseFollowTheSystemsSeparators) {
  for (const PathCase& c : kPathCases) {
    EXPECT_EQ(platform::FolderPart(c.path), c.folder) << c.path;
    EXPECT_EQ(platform::FolderPart(c.path) + platform::NamePart(c.path), c.path) << c.path;
    // JoinPath must add no separator after a folder part that is empty or already ends in one, nor
    // after a drive's colon: C:Goods.db and C:\Goods.db can be different files.
    EXPECT_EQ(platform::JoinPath(platform::FolderPart(c.path), platform::NamePart(c.path)), c.path) << c.path;
    EXPECT_EQ(BasePath(c.path), c.base) << c.path;
  }
  EXPECT_EQ(platform::JoinPath("db", "Goods.db"), std::string("db") + platform::kFolderSeparator + "Goods.db");
  EXPECT_EQ(platform::JoinPath("", "Goods.db"), "Goods.db");
}

// A table without an extension gets upper-case companions. The dot in d.x belongs to the folder
// and must not be taken for the start of one.
TEST(FileNamesTest, CompanionsTakeTheLetterCaseOfTheTablesExtension) {
  const struct {
    const char* table;
    const char* px;
    const char* mb;
  } cases[] = {
      {"d/T.DB", "d/T.PX", "d/T.MB"},
      {"d/t.db", "d/t.px", "d/t.mb"},
      {"d/x.Db", "d/x.px", "d/x.mb"},  // any lower-case letter
      {"d/Goods", "d/Goods.PX", "d/Goods.MB"},
      {"d.x/Goods", "d.x/Goods.PX", "d.x/Goods.MB"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompanionPath(c.table, kPrimaryIndexExtension), c.px) << c.table;
    EXPECT_EQ(BlobFilePath(c.table), c.mb) << c.table;
  }
  // The spelling that follows the table's own case comes first: px for t.db, MB for T.DB. For .MB
  // the mixed-case forms are listed too.
  EXPECT_EQ(CompanionSpellings("t.db", ".PX"), (std::vector<std::string>{"t.px", "t.PX"}));
  EXPECT_EQ(CompanionSpellings("T.DB", ".MB"),
            (std::vector<std::string>{"T.MB", "T.mb", "T.Mb", "T.mB"}));
  EXPECT_EQ(CompanionSpellings("t.db", ".X0A"), (std::vector<std::string>{"t.x0a", "t.X0A"}));
}

// For X and for Y, two hex digits give 256 extensions, 00 to FF, and G with one hex digit gives 16
// more, G0 to GF: 544 in all. The three others bring the total to 547.
TEST(FileNamesTest, EveryCompanionExtension) {
  const auto secondary = SecondaryIndexExtensions();
  EXPECT_EQ(secondary.size(), 2u * (256 + 16));
  for (const char* ext : {".X00", ".XFF", ".Y3C", ".XG0", ".YGF"}) EXPECT_TRUE(Contains(secondary, ext)) << ext;
  const auto all = CompanionExtensions();
  EXPECT_EQ(all.size(), secondary.size() + 3);
  for (const char* ext : {".PX", ".MB", ".VAL"}) EXPECT_TRUE(Contains(all, ext)) << ext;
}

TEST(FileNamesTest, FamilyListsEveryFileAStatementOrARepairMayTouch) {
  // A replacement name is the full name plus .gfnew, extension included, so the table and its
  // companions get different ones.
  const auto family = FamilyPaths("d/Goods.db");
  for (const char* path : {"d/Goods.db", "d/Goods.db.gfnew", "d/Goods.px", "d/Goods.PX",
                           "d/Goods.px.gfnew", "d/Goods.mb", "d/Goods.mB", "d/Goods.MB.gfnew",
                           "d/Goods.x01", "d/Goods.YG2", "d/Goods.val", "d/Goods.VAL"}) {
    EXPECT_TRUE(Contains(family, path)) << path;
  }
  // d/Goods.new is absent although SameFamily pairs it with d/Goods.db: the list holds one table's
  // files, not other tables of the same base name.
  for (const char* path : {"d/Goods.new", "Goods.px", "d/Goods.db.px", "d/Other.px"}) {
    EXPECT_FALSE(Contains(family, path)) << path;
  }
  EXPECT_EQ(ReplacementPath("d/Goods.db"), "d/Goods.db.gfnew");
}

TEST(FileNamesTest, TablesOfOneFolderAndBaseNameShareAFamily) {
  EXPECT_TRUE(SameFamily("d/Goods.db", "d/Goods.new"));
  EXPECT_TRUE(SameFamily("d/Goods.db", "d/GOODS.DB"));
  EXPECT_TRUE(SameFamily("d/Goods", "d/Goods.db"));
  EXPECT_FALSE(SameFamily("d/Goods.db", "e/Goods.db"));
  EXPECT_FALSE(SameFamily("d/Goods.db", "d/Goods2.db"));
  // Only the last extension is dropped, so the second base is d/Goods.db, not d/Goods.
  EXPECT_FALSE(SameFamily("d/Goods.db", "d/Goods.db.gfnew"));
}

}  // namespace
}  // namespace goodsfix::format
