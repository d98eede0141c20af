// The window's rules for what it shows and reads: long paths refused, the
// default paths on a system where the host product runs under Wine, and
// where the message boxes break their lines.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/rules/default_paths.h"
#include "app/rules/file_name.h"
#include "app/rules/message_wrap.h"
#include "tables/error.h"

namespace goodsfix::app {
namespace {

bool NoFile(const std::string&) { return false; }

std::string Refusal(const std::string& text) {
  try {
    OperationFileName(text, NoFile);
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

TEST(OperationFileNameTest, APathTheRuleWouldCutIsRefusedNamingTheLimit) {
  const std::string folder = "/home/shop/" + std::string(240, 'd') + "/";
  const std::string fits = folder.substr(0, 256 - 8) + "Goods.db";  // exactly 256 bytes
  ASSERT_EQ(fits.size(), 256u);
  EXPECT_EQ(OperationFileName(fits, NoFile), fits);
  EXPECT_EQ(OperationFileName("\"" + fits + "\" rest", NoFile), fits);
  const std::string tooLong = folder + std::string(90, 'x') + "/GoodsRes.db";  // 341 bytes
  const std::string message = Refusal(tooLong);
  EXPECT_NE(message.find("256"), std::string::npos) << message;
  EXPECT_NE(message.find(tooLong), std::string::npos) << "names the whole path: " << message;
  EXPECT_EQ(Refusal("\"" + tooLong + "\""), message) << "quoted alike";
  // A file that exists under the long name is taken as it is.
  EXPECT_EQ(OperationFileName(tooLong, [&](const std::string& p) { return p == tooLong; }), tooLong);
  // Only the first item counts: what follows a blank is not part of it.
  EXPECT_EQ(OperationFileName("a.db " + tooLong, NoFile), "a.db");
}

// A fake environment and file system.
struct Host {
  std::map<std::string, std::string> env;
  std::set<std::string> folders;
  std::string text(const std::string& windowsPath) const {
    return DefaultFieldText(
        windowsPath,
        [this](const std::string& name) -> std::optional<std::string> {
          const auto it = env.find(name);
          return it == env.end() ? std::nullopt : std::optional<std::string>(it->second);
        },
        [this](const std::string& folder) { return folders.count(folder) > 0; });
  }
};

TEST(DefaultPathsTest, DriveCIsTheWinePrefixesDriveC) {
  const std::string goods = "c:\\KVOR\\DB\\TradeDB\\Goods.db";
#ifdef _WIN32
  EXPECT_EQ(Host{}.text(goods), goods);
#else
  const struct {
    const char* name;
    Host host;
    std::string windowsPath, text;
  } cases[] = {
      {"WINEPREFIX", {{{"WINEPREFIX", "/srv/wine"}, {"HOME", "/home/u"}}, {"/srv/wine/drive_c"}},
       goods, "/srv/wine/drive_c/KVOR/DB/TradeDB/Goods.db"},
      {"~/.wine", {{{"HOME", "/home/u"}}, {"/home/u/.wine/drive_c"}},
       goods, "/home/u/.wine/drive_c/KVOR/DB/TradeDB/Goods.db"},
      {"WINEPREFIX without drive_c: empty, ~/.wine not looked at",
       {{{"WINEPREFIX", "/srv/none"}, {"HOME", "/home/u"}}, {"/home/u/.wine/drive_c"}}, goods, ""},
      {"no prefix at all", {{{"HOME", "/home/u"}}, {}}, goods, ""},
      {"no HOME either", {{}, {}}, goods, ""},
      {"trailing slash", {{{"WINEPREFIX", "/srv/wine/"}}, {"/srv/wine/drive_c"}},
       "C:\\x.db", "/srv/wine/drive_c/x.db"},
      {"a blank in the prefix: quoted like a chosen path",
       {{{"WINEPREFIX", "/srv/my wine"}}, {"/srv/my wine/drive_c"}}, goods,
       "\"/srv/my wine/drive_c/KVOR/DB/TradeDB/Goods.db\""},
      {"another drive is left alone", {{{"HOME", "/home/u"}}, {"/home/u/.wine/drive_c"}},
       "d:\\Goods.db", "d:\\Goods.db"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.host.text(c.windowsPath), c.text) << c.name;
#endif
}

// Every character is 10 wide.
int Width(const std::string& s) { return static_cast<int>(s.size()) * 10; }

TEST(MessageWrapTest, PathsBreakAfterSeparatorsNeverInsideANameThatFits) {
  const struct {
    const char* name;
    std::string text;
    int maxChars;
    std::vector<std::string> lines;
  } cases[] = {
      {"short", "Готово", 40, {"Готово"}},
      {"line breaks kept", "a\r\nb\nc", 40, {"a", "b", "c"}},
      {"words", "one two three four", 9, {"one two", "three", "four"}},
      {"a path after the text goes on lines of its own, cut after separators",
       "Файл: c:\\KVOR\\DB\\TradeDB\\Goods.db", 14,
       {"Файл:", "c:\\KVOR\\DB\\", "TradeDB\\", "Goods.db"}},
      {"slashes too", "/home/shop/data/Goods.db", 12, {"/home/shop/", "data/", "Goods.db"}},
      {"a name wider than a line is cut anywhere", "/aaaaaaaaaaaaaaa", 6,
       {"/", "aaaaaa", "aaaaaa", "aaa"}},
      {"empty", "", 10, {""}},
  };
  for (const auto& c : cases) {
    // Cyrillic letters are two bytes in UTF-8: measure characters, not bytes.
    auto width = [](const std::string& s) {
      int chars = 0;
      for (unsigned char ch : s) chars += (ch & 0xC0) != 0x80;
      return chars * 10;
    };
    EXPECT_EQ(WrapMessage(c.text, c.maxChars * 10, width), c.lines) << c.name;
  }
  EXPECT_EQ(WrapMessage("abc def", 30, Width), (std::vector<std::string>{"abc", "def"}));
}

// For a box that keeps its text: breaks only where a line is too wide, the
// text's own line breaks and every line that fits as they were.
TEST(MessageWrapTest, TextKeepsWhatFitsAndBreaksOnlyWhatIsTooWide) {
  const struct {
    const char* name;
    std::string text;
    int maxChars;
    std::string wrapped;
  } cases[] = {
      {"fits", "Cannot open  file c:\\a.db.", 40, "Cannot open  file c:\\a.db."},
      {"own breaks kept", "a\r\nb\nc\r\n", 4, "a\r\nb\nc\r\n"},
      {"a long path breaks after its folders",
       "Error: c:\\KVOR\\DB\\TradeDB\\Goods.db.\r\nNext", 14,
       "Error:|c:\\KVOR\\DB\\|TradeDB\\|Goods.db.\r\nNext"},
      {"a run without separators is cut where it must", "x aaaaaaaaaaaaa", 5,
       "x|aaaaa|aaaaa|aaa"},
      {"empty", "", 5, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(WrapMessageText(c.text, c.maxChars * 10, Width, "|"),
                                        c.wrapped) << c.name;
}

}  // namespace
}  // namespace goodsfix::app
