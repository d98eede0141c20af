// Rules both windows share beyond the path field's value: the layout, the
// browse dialog's start (folders written with slashes, a separator everywhere) and the choice it returns, the application title.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "app/rules/browse.h"
#include "app/rules/layout.h"
#include "app/rules/program_names.h"

namespace goodsfix::app {
namespace {

TEST(LayoutTest, EveryControlOfTheTabOrderIsInTheLayoutOnce) {
  std::set<std::string_view> names;
  // insert reports false in second when the name is already in the set, so a control listed twice
  // fails under its own name.
  for (const LayoutControl& c : Layout()) EXPECT_TRUE(names.insert(c.name).second) << c.name;
  EXPECT_EQ(names.size(), 16u);
  // LayoutOf throws for a name it does not know, as the next check shows, so a tab stop missing
  // from the layout also fails here. Labels cannot be tab stops.
  for (std::string_view name : kTabOrder) EXPECT_NE(LayoutOf(name).kind, ControlKind::kLabel);
  EXPECT_THROW(LayoutOf("Label10"), std::out_of_range);
}

TEST(LayoutTest, EveryControlLiesInsideTheClientArea) {
  for (const LayoutControl& c : Layout()) {
    EXPECT_LE(c.left + c.width, kClientWidth) << c.name;
    EXPECT_LE(c.top + c.height, kClientHeight) << c.name;
  }
}

TEST(BrowseTest, ValueSetsFolderAndPresetName) {
  // Stands in for the file system: only "/Data/", with its closing slash, is a folder.
  const auto dirs = [](const std::string& p) { return p == "/Data/"; };
  const struct {
    std::string value;
    BrowseMemory before, after;
    const char* why;
  } cases[] = {
      {"/Data/Goods.db", {}, {"/Data/", "/Data/Goods.db"}, "folder exists"},
      {"/None/Goods.db", {"/d/", "x"}, {"/d/", "/None/Goods.db"}, "folder kept"},
      {"/Data/", {"/d/", "x"}, {"/Data/", ""}, "no name part"},
      {"/Data[1]/Goods.db", {"/d/", "x"}, {"/d/", "x"}, "invalid value keeps both"},
      {"", {"/d/", "x"}, {"/d/", "x"}, "empty value keeps both"},
  };
  // PrepareBrowse edits the memory in place, so each case starts from its own copy. The folder
  // changes only when it exists, yet the file name is still set to the whole value when it does
  // not: "/None/Goods.db" keeps "/d/".
  for (const auto& c : cases) {
    BrowseMemory memory = c.before;
    PrepareBrowse(c.value, dirs, memory);
    EXPECT_EQ(memory.folder, c.after.folder) << c.why;
    EXPECT_EQ(memory.fileName, c.after.fileName) << c.why;
  }
}

// Quotes go only into the returned text. The remembered folder stays bare and ends with its
// separator, ready for the next browse.
TEST(BrowseTest, ChoiceIsQuotedWhenItHoldsABlank) {
  BrowseMemory memory;
  EXPECT_EQ(TakeBrowseChoice("/My Data/GoodsRes.db", memory), "\"/My Data/GoodsRes.db\"");
  EXPECT_EQ(memory.folder, "/My Data/");
  EXPECT_EQ(TakeBrowseChoice("/x.db", memory), "/x.db");
}

TEST(ProgramNamesTest, ApplicationTitleFromPath) {
  const auto lower = [](std::u16string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; });
    return s;
  };
  // The first letter stays as it is and only the rest is lowered: "ABCTool" gives "Abctool", and
  // "goodsfix" gains no capital.
  EXPECT_EQ(ApplicationTitleFromPath(u"D:\\Tools\\ABCTool.EXE", lower), u"Abctool");
  EXPECT_EQ(ApplicationTitleFromPath(u"/usr/bin/goodsfix", lower), u"goodsfix");
  // The name starts after the last separator of either kind and ends at its first dot, so
  // "GOODS.FIX.exe" gives "Goods". A name that begins with a dot leaves nothing.
  EXPECT_EQ(ApplicationTitleFromPath(u"C:\\x/GOODS.FIX.exe", lower), u"Goods");
  EXPECT_EQ(ApplicationTitleFromPath(u"C:\\.hidden", lower), u"");
}

}  // namespace
}  // namespace goodsfix::app
