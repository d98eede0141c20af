// The window's rules, without Qt: the path field's value, the settings
// file's name, the error box's full stop, the blinker's ticks, scaling and
// centring.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/rules/blinker.h"
#include "app/rules/file_name.h"
#include "app/rules/placement.h"
#include "app/rules/program_names.h"
#include "tables/error.h"

namespace goodsfix::app {
namespace {

const std::string kMyData = "C:\\My Data\\GoodsRes.db";

// The set is moved into the returned function, which therefore owns it and may outlive this call.
// Names match byte for byte, blanks and case included.
FileExistsFn Existing(std::set<std::string> files) {
  return [files = std::move(files)](const std::string& p) { return files.count(p) > 0; };
}

TEST(FileNameValueTest, FollowsTheValueRule) {
  // Both long names pass the limit of 256 bytes. The second one has a blank at position 150, so it
  // also shows that quotes carry the item across a blank up to the same limit.
  const std::string longName(300, 'a');
  const std::string longWithBlanks = std::string(150, 'b') + " " + std::string(150, 'c');
  // Quotes switch blank handling on and off inside an item and are dropped from the value, so a
  // quoted run may stand in the middle of a name. The case with a NUL passes its length of 6,
  // because building a string from a plain literal would stop at the NUL and leave nothing to
  // test.
  const struct {
    std::string text;
    std::string value;
    const char* why;
  } cases[] = {
      {kMyData, "C:\\My", "a blank ends an unquoted name of no existing file"},
      {"\"" + kMyData + "\"", kMyData, "quotes keep the blanks and never reach the value"},
      {"   ", "", "only blanks"},
      {"", "", "empty"},
      {"C:\\a\"b c\"d.db", "C:\\ab cd.db", "a quoted run in the middle"},
      {" \t\r\n C:\\x.db  tail", "C:\\x.db", "leading controls skipped, item ends at a blank"},
      {"\"\"\"\"C:\\x.db", "C:\\x.db", "leading pairs of quotes skipped"},
      {"  \"\" \"\"C:\\x.db", "C:\\x.db", "pairs of quotes between blanks skipped"},
      {"\"C:\\open run", "C:\\open run", "a run without its closing quote ends with the text"},
      {"\"\"", "", "nothing but a pair of quotes"},
      {"C:\\Данные\\Goods.db", "C:\\Данные\\Goods.db", "bytes above 127 are ordinary"},
      {std::string("C:\\a\0b", 6), "C:\\a", "the text ends at a NUL"},
      {longName, std::string(256, 'a'), "the item holds at most 256 bytes"},
      {"\"" + longWithBlanks + "\"", longWithBlanks.substr(0, 256), "quoted runs too"},
  };
  // With no existing file, the text is never taken whole and each case goes through the splitting
  // rule.
  const auto none = Existing({});
  for (const auto& c : cases) EXPECT_EQ(FileNameValue(c.text, none), c.value) << c.why;
}

// The whole text is looked up as a file name before any splitting, so blanks, leading blanks and a
// length of 301 bytes survive. The quoted form is not itself an existing name; it reaches the same
// path by having its quotes removed.
TEST(FileNameValueTest, AnExistingFileIsTakenAsItIs) {
  const std::string longPath = "/" + std::string(300, 'x');
  const auto exists = Existing({kMyData, " lead.db", longPath});
  EXPECT_EQ(FileNameValue(kMyData, exists), kMyData);
  EXPECT_EQ(FileNameValue(" lead.db", exists), " lead.db");
  EXPECT_EQ(FileNameValue(longPath, exists), longPath) << "no cap for an existing file";
  EXPECT_EQ(FileNameValue("\"" + kMyData + "\"", exists), kMyData);
}

// The six are < > " [ ] and |. An empty name is refused as well, while blanks, apostrophes and
// braces pass.
TEST(FileNameTest, ValidNamesHaveNoneOfSixCharacters) {
  EXPECT_TRUE(IsValidFileName("c:\\KVOR\\DB\\TradeDB\\Goods.db"));
  EXPECT_TRUE(IsValidFileName("C:\\My Data\\a'b{c}.db"));
  for (const char* bad : {"", "a<b", "a>b", "a\"b", "c:\\data[1]\\Goods.db", "a]b", "a|b"})
    EXPECT_FALSE(IsValidFileName(bad)) << bad;
}

// An opening quote is enough to leave the text alone, even when the closing one is missing, so
// text that was quoted before does not gain a second pair.
TEST(FileNameTest, QuotesOnlyANameWithABlankNotAlreadyQuoted) {
  EXPECT_EQ(QuoteIfBlank(kMyData), "\"" + kMyData + "\"");
  EXPECT_EQ(QuoteIfBlank("\"" + kMyData + "\""), "\"" + kMyData + "\"");
  EXPECT_EQ(QuoteIfBlank("\"C:\\My Data"), "\"C:\\My Data");
  EXPECT_EQ(QuoteIfBlank("C:\\x.db"), "C:\\x.db");
  EXPECT_EQ(QuoteIfBlank("C:\\a\tb"), "C:\\a\tb") << "only a blank counts";
  EXPECT_EQ(QuoteIfBlank(""), "");
}

// An empty text is accepted and stays empty, which lets the program clear the field. Three blanks
// or a bare pair of quotes are refused, because they are not empty themselves but yield an empty
// value.
TEST(FileNameTest, SettingByTheProgramRefusesInvalidValues) {
  const auto none = Existing({});
  EXPECT_EQ(TextForProgramValue("", none), "");
  EXPECT_EQ(TextForProgramValue(kMyData, none), "\"" + kMyData + "\"");
  EXPECT_EQ(TextForProgramValue("C:\\x.db", none), "C:\\x.db");
  for (const std::string bad : {"c:\\data[1]\\Goods.db", "   ", "\"\"", "a|b c"}) {
    try {
      TextForProgramValue(bad, none);
      ADD_FAILURE() << "accepted " << bad;
    } catch (const Error& e) {
      // The message repeats the text as it was given, not the value cut from it: "a|b c" is judged
      // by "a|b" but reported in full.
      EXPECT_EQ(std::string(e.what()), "Invalid file name - " + bad);
    }
  }
  // "a b|c" is judged by its value "a", which is valid.
  EXPECT_EQ(TextForProgramValue("a b|c", none), "\"a b|c\"");
}

// The folder is dropped and only the last extension is replaced, so "a.b.c" gives "a.b.INI". The
// dot in the folder "v1.2" does not count as the start of an extension; a name without one just
// gains ".INI".
TEST(ProgramNamesTest, SettingsFileNameReplacesTheExtension) {
  const struct {
    const char* program;
    const char* ini;
  } cases[] = {
      {"/opt/goodsfix/goodsfix", "goodsfix.INI"},
      {"/opt/goodsfix/goodsfix.bin", "goodsfix.INI"},
      {"/opt/v1.2/goodsfix", "goodsfix.INI"},
      {"/opt/gf/a.b.c", "a.b.INI"},
      {"goodsfix", "goodsfix.INI"},
  };
  for (const auto& c : cases) EXPECT_EQ(IniFileName(c.program), c.ini) << c.program;
}

// The last byte decides: a stop is added only if it is greater than 0x2E, the full stop itself. So
// "!", ")", "," and "-" get none, while "/" (0x2F), digits, ":" and letters do. Cyrillic text in
// UTF-8 ends in a byte above 0x7F, so the bytes have to be compared as unsigned.
TEST(ErrorTextTest, FullStopOnlyAfterBytesAboveTheFullStop) {
  const struct {
    std::string message;
    std::string shown;
  } cases[] = {
      {"", ""},
      {"Таблица повреждена!", "Таблица повреждена!"},
      {"done.", "done."},
      {"(a)", "(a)"},
      {"a,", "a,"},
      {"a-", "a-"},
      {"a ", "a "},
      {"a\r\n", "a\r\n"},
      {"Key violation", "Key violation."},
      {"error 7", "error 7."},
      {"Файл не существует: ", "Файл не существует: "},
      {"Файл не существует:", "Файл не существует:."},
      {"путь/Файл", "путь/Файл."},
      {"a/", "a/."},
  };
  for (const auto& c : cases) EXPECT_EQ(WithFullStop(c.message), c.shown) << c.message;
}

TEST(BlinkerTest, TenTicksAlternateThenStayRed) {
  int count = 0;
  bool red = true;
  std::string seen;
  for (int tick = 1; tick <= 10; ++tick) {
    // NextBlinkStep advances count itself, but the caller carries the colour from one tick to the
    // next. Starting from red, odd ticks turn white and even ones red, until the tenth ends the
    // blinking on red.
    const BlinkStep step = NextBlinkStep(count, red);
    red = step != BlinkStep::kWhite;
    seen += step == BlinkStep::kWhite ? 'W' : step == BlinkStep::kRed ? 'R' : 'S';
  }
  EXPECT_EQ(seen, "WRWRWRWRWS");
  EXPECT_EQ(count, 10);
  int late = 9;
  EXPECT_EQ(NextBlinkStep(late, false), BlinkStep::kRedAndStop) << "whatever the colour";
}

TEST(PlacementTest, ScalingAndCentring) {
  // Halves round away from zero: 16.25 gives 16, 2.5 gives 3 and -2.5 gives -3. The font size
  // follows the same rule, as 13 * 144 / 96 is 19.5 and becomes 20.
  EXPECT_EQ(MulDiv(13, 120, 96), 16);
  EXPECT_EQ(MulDiv(5, 1, 2), 3);
  EXPECT_EQ(MulDiv(-5, 1, 2), -3);
  EXPECT_EQ(ScaledFontSize(13, 96), 13);
  EXPECT_EQ(ScaledFontSize(13, 144), 20);
  // At 96 pixels per inch the scale stays 1 even with a text height of 20. At higher densities it
  // is the text height over 16, so a height of 16 still gives 1.
  const struct {
    int ppi, textHeight, num, den;
  } scales[] = {{96, 20, 1, 1}, {120, 16, 1, 1}, {120, 20, 20, 16}, {192, 32, 32, 16}};
  for (const auto& s : scales) {
    const Scale scale = LayoutScale(s.ppi, s.textHeight);
    // Applying the scale to a multiple of the denominator leaves no remainder, so the ratio is
    // compared without rounding: 1600 at 20/16 is exactly 2000.
    EXPECT_EQ(scale.apply(s.den * 100), s.num * 100) << s.ppi << " " << s.textHeight;
  }
  // 513 * 20 / 16 is 641.25, which rounds to 641.
  EXPECT_EQ(LayoutScale(120, 20).apply(513), 641);
  // Half a pixel is dropped here, 252.5 to 252, and a window wider than its area starts at 0
  // instead of -50.
  EXPECT_EQ(CentredOrigin(1024, 519), 252);
  EXPECT_EQ(CentredOrigin(1024, 520), 252);
  EXPECT_EQ(CentredOrigin(800, 900), 0);
}

TEST(PlacementTest, RealDensityAndScreenPixels) {
  EXPECT_EQ(ScreenPixelsPerInch(96, 1.0), 96);
  EXPECT_EQ(ScreenPixelsPerInch(96, 1.5), 144);   // Qt scaling by itself
  EXPECT_EQ(ScreenPixelsPerInch(144, 1.0), 144);  // a scaled desktop drawn 1:1
  EXPECT_EQ(ScreenPixelsPerInch(120.4, 1.0), 120);
  // 301.5 rounds up to 302, and 302 / 1.5 is 201.33, so the way back gives 201 again.
  EXPECT_EQ(ToScreenPixels(201, 1.5), 302);
  EXPECT_EQ(FromScreenPixels(302, 1.5), 201);
  // A ratio of 0 leaves the value unchanged instead of dividing by it.
  EXPECT_EQ(FromScreenPixels(7, 0), 7);
  EXPECT_EQ(ToScreenPixels(WinRect{10, 20, 30, 40}, 2.0), (WinRect{20, 40, 60, 80}));
}

// The frame keeps its size and is only moved. One from 1000 to 1100 covers 24 columns of the first
// area and 76 of the second, so it goes to the second and starts at 1024. A frame that touches no
// area goes to the corner of the first. One too large for its area is set at the top left and
// sticks out on the right and below.
TEST(PlacementTest, FrameKeptOnTheWorkAreaItOverlapsMost) {
  const std::vector<WinRect> areas = {{0, 0, 1024, 740}, {1024, 0, 2048, 768}};
  const struct {
    const char* name;
    WinRect frame, kept;
  } cases[] = {
      {"inside stays", {10, 10, 110, 60}, {10, 10, 110, 60}},
      {"past the right edge", {1000, 10, 1100, 60}, {1024, 10, 1124, 60}},
      {"under the task bar", {10, 700, 110, 750}, {10, 690, 110, 740}},
      {"off every screen", {-900, -900, -800, -850}, {0, 0, 100, 50}},
      {"larger than the area", {-5, -5, 1100, 800}, {0, 0, 1105, 805}},
      {"on the second screen", {1500, 740, 1600, 790}, {1500, 718, 1600, 768}},
  };
  for (const auto& c : cases) EXPECT_EQ(KeepOnWorkArea(c.frame, areas), c.kept) << c.name;
  // With no areas at all there is nothing to fit to, so the frame comes back unchanged.
  EXPECT_EQ(KeepOnWorkArea({5, 5, 6, 6}, {}), (WinRect{5, 5, 6, 6}));
}

// The margins are (1024 - 519) / 2 = 252 and (768 - 398) / 2 = 185, added to the area's own
// origin, hence 1276 on the second screen. A frame larger than its area starts at that origin.
TEST(PlacementTest, CentredFrameUsesTheOuterSize) {
  EXPECT_EQ(CentredFrame({0, 0, 1024, 768}, 519, 398), (WinRect{252, 185, 771, 583}));
  EXPECT_EQ(CentredFrame({1024, 0, 2048, 768}, 519, 398), (WinRect{1276, 185, 1795, 583}));
  EXPECT_EQ(CentredFrame({0, 0, 400, 300}, 519, 398), (WinRect{0, 0, 519, 398}));
}

}  // namespace
}  // namespace goodsfix::app
