// FormStorage1's restore and save, run over a fake window and a settings file
// in a temporary folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/rules/form_settings.h"
#include "platform/faults.h"
#include "platform/profile.h"
#include "tables/error.h"
#include "tests/support/samples.h"
#include "tests/support/step_faults.h"
#include "tests/support/temp_dir.h"

namespace goodsfix::app {
namespace {

using goodsfix::testing::ReadFileBytes;
using goodsfix::testing::TempDir;
using goodsfix::testing::WriteFileBytes;

// A value is first trimmed at both ends of blanks and control characters, then gets one more pair
// of double quotes if its first and last characters are the same quote. Reading a profile takes
// one such pair off, so without the extra pair the value's own quotes would be lost. Thus " 'x' "
// becomes 'x' and is stored as "'x'", while "x' has two different quotes and stays as it is. A
// lone quote is both first and last, so it is wrapped too.
TEST(FormSettingsRulesTest, StoredPathValues) {
  const struct {
    std::string value, stored;
  } cases[] = {
      {"c:\\KVOR\\DB\\TradeDB\\Goods.db", "c:\\KVOR\\DB\\TradeDB\\Goods.db"},
      {" \t c:\\a b.db \r\n", "c:\\a b.db"},
      {"\x01x\x1f", "x"},
      {"   ", ""},
      {"", ""},
      {"\xC0\xE1\xE2", "\xC0\xE1\xE2"},  // Cyrillic bytes are no controls
      {"\"c:\\a b.db\"", "\"\"c:\\a b.db\"\""},
      {"'c:\\a.db'", "\"'c:\\a.db'\""},
      {" 'x' ", "\"'x'\""},
      {"\"x'", "\"x'"},
      {"'x\"", "'x\""},
      {"\"", "\"\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(StoredPathValue(c.value), c.stored) << c.value;
}

// Blanks and commas both separate words, and a run of them counts as one separator. A word that is
// not a whole decimal int leaves the default in its own slot without shifting the later ones:
// "1,x,+3,4,5" gives 1, then the default 8, then 3 and 4, and the fifth word is ignored.
TEST(FormSettingsRulesTest, PositionWords) {
  // Four different defaults, so a result shows which slot fell back and not just that one did.
  const std::array<int, 4> d = {7, 8, 9, 10};
  const struct {
    std::string text;
    std::array<int, 4> words;
  } cases[] = {
      {"1,2,3,4", {1, 2, 3, 4}},
      {"-1,-1,-3,-3", {-1, -1, -3, -3}},
      {" 1 ,, 2  3,4 ", {1, 2, 3, 4}},
      {"1,2", {1, 2, 9, 10}},
      {"", {7, 8, 9, 10}},
      {"1,x,+3,4,5", {1, 8, 3, 4}},
      {"1.5,2a,0x10,99999999999", {7, 8, 9, 10}},
      {"-2147483648,2147483647,+-1,-", {-2147483648, 2147483647, 9, 10}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParsePositionWords(c.text, d), c.words) << c.text;
}

// The expected states are indexed by the command, 0 to 10, so the table and the loop bound must
// change together. Only 2, 6 and 7 map to minimised and only 3 to maximised; a negative command
// counts as normal.
TEST(FormSettingsRulesTest, ShowCmdMapping) {
  const WindowState expected[] = {
      WindowState::kNormal,    WindowState::kNormal,    WindowState::kMinimized,
      WindowState::kMaximized, WindowState::kNormal,    WindowState::kNormal,
      WindowState::kMinimized, WindowState::kMinimized, WindowState::kNormal,
      WindowState::kNormal,    WindowState::kNormal};
  for (int cmd = 0; cmd <= 10; ++cmd) EXPECT_EQ(StateForShowCmd(cmd), expected[cmd]) << cmd;
  EXPECT_EQ(StateForShowCmd(-2), WindowState::kNormal);
}

// The order matters as well as the text, since the pairs are compared as a sequence. Each position
// goes out twice, under the key with the screen size and then under the plain one. Paths are
// trimmed on the way, and an empty path still gets its entry.
TEST(FormSettingsRulesTest, EntriesInOrderWithTheirFormats) {
  WindowPlacement placement;
  placement.flags = 2;
  placement.showCmd = kShowMinimized;
  // The two halves differ, and so do the coordinates of the second, so swapped pairs or swapped x
  // and y there would show in "-1,-1,-3,-4".
  placement.minPosition = {-1, -1};
  placement.maxPosition = {-3, -4};
  placement.normalPosition = {252, 185, 771, 583};
  const auto entries = SettingsEntries(placement, {1024, 768, 120}, true,
                                       {{"FilenameEdit1", " a "}, {"FilenameEdit4", ""}});
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"FormVersion", "0"},
      {"Flags", "2"},
      {"ShowCmd", "2"},
      {"PixelsPerInch", "120"},
      {"MinMaxPos(1024x768)", "-1,-1,-3,-4"},
      {"MinMaxPos", "-1,-1,-3,-4"},
      {"NormPos(1024x768)", "252,185,771,583"},
      {"NormPos", "252,185,771,583"},
      {"Visible", "1"},
      {"FilenameEdit1_FileName", "a"},
      {"FilenameEdit4_FileName", ""},
  };
  EXPECT_EQ(entries, expected);
}

// A window the settings can place: 519 x 398 outside, at 0,0 until placed.
class FakeWindow : public StoredWindow {
 public:
  // Parking shows only in the copy handed out; current_ keeps its own maximised position. That is
  // where the -3,-3 in the saved MinMaxPos comes from, though current_ starts with -1,-1.
  WindowPlacement placement() const override {
    WindowPlacement p = current_;
    if (parked_) p.maxPosition = {-3, -3};
    return p;
  }
  ScreenInfo screen() const override { return screen_; }
  std::vector<WinRect> workAreas() const override { return workAreas_; }
  // Only the normal rectangle is taken over. The show command of the given placement is dropped
  // here, so a state reaches the window through setState alone. The counter tells a window placed
  // where it already was from one not placed.
  void applyPlacement(const WindowPlacement& placement) override {
    ++applied_;
    current_.normalPosition = placement.normalPosition;
  }
  // Keeps the show command in step with the state, so a save after a restore writes the state the
  // window was put in.
  void setState(WindowState state) override {
    state_ = state;
    current_.showCmd = state == WindowState::kMinimized   ? kShowMinimized
                       : state == WindowState::kMaximized ? kShowMaximized
                                                          : kShowNormal;
  }
  void parkMaximizedPosition() override { parked_ = true; }

  WindowPlacement current_{0, kShowNormal, {-1, -1}, {-1, -1}, {0, 0, 519, 398}};
  ScreenInfo screen_{1024, 768, 96};
  // 28 pixels lower than the screen is high: fitting a frame uses 740, whereas centring by the
  // screen uses 768.
  std::vector<WinRect> workAreas_{{0, 0, 1024, 740}};  // a task bar at the bottom
  int applied_ = 0;
  WindowState state_ = WindowState::kNormal;
  bool parked_ = false;
};

// A path field: its value is its text; names with < > " [ ] | are refused.
struct FakeField {
  std::string text;
  int sets = 0;
  // Both functions hold a pointer to this field, so it must stay where it is and outlive the
  // settings object that gets them.
  StoredPath stored(const std::string& component) {
    return {component, [this] { return text; },
            [this](const std::string& v) {
              // Counted before the check, so a refused value counts too. The throw comes before
              // the assignment, which leaves the old text in place.
              ++sets;
              if (!v.empty() && v.find_first_of("<>\"[]|") != std::string::npos) {
                throw Error("Invalid file name - " + v);
              }
              text = v;
            }};
  }
};

// The settings file's text with CRLF line breaks (the Windows profile
// functions write those) read as LF.
std::string FileText(const std::string& path) {
  std::string text = ReadFileBytes(path);
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A CR is dropped only when an LF follows; a lone one stays and would show up in a comparison.
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) result += text[i];
  }
  return result;
}

// Holds what outlasts a single settings object: the folder, the file's path, three path fields and
// a window. A test that calls Storage() twice plays two runs of the program over the same file and
// fields.
class FormSettingsTest : public ::testing::Test {
 protected:
  FormSettingsTest()
      : ini_(dir_.file("goodsfix.INI")),
        fields_{{"c:\\KVOR\\DB\\TradeDB\\Goods.db"},
                {"c:\\KVOR\\DB\\TradeDB\\Office\\Goods.db"},
                {"c:\\KVOR\\DB\\TradeDB\\GoodsRes.db"}} {}

  // The component names become the file's keys, as in FilenameEdit4_FileName, so they must match
  // the names in FirstRunFile and in the files the tests write.
  FormSettings Storage() {
    return FormSettings(ini_, {fields_[0].stored("FilenameEdit1"),
                               fields_[1].stored("FilenameEdit4"),
                               fields_[2].stored("FilenameEdit5")});
  }

  // The file one save of the untouched window writes.
  static std::string FirstRunFile() {
    // Holds for the window after it is centred and its maximised position parked. Visible=0 is
    // what save writes; saveAtDestruction writes 1, which is how the two can be told apart.
    return "[TForm1]\n"
           "FormVersion=0\n"
           "Flags=0\n"
           "ShowCmd=1\n"
           "PixelsPerInch=96\n"
           "MinMaxPos(1024x768)=-1,-1,-3,-3\n"
           "MinMaxPos=-1,-1,-3,-3\n"
           "NormPos(1024x768)=252,185,771,583\n"
           "NormPos=252,185,771,583\n"
           "Visible=0\n"
           "FilenameEdit1_FileName=c:\\KVOR\\DB\\TradeDB\\Goods.db\n"
           "FilenameEdit4_FileName=c:\\KVOR\\DB\\TradeDB\\Office\\Goods.db\n"
           "FilenameEdit5_FileName=c:\\KVOR\\DB\\TradeDB\\GoodsRes.db\n";
  }

  // Must stay ahead of ini_, whose path is made from it: members are initialised in the order they
  // are declared.
  TempDir dir_;
  std::string ini_;
  FakeField fields_[3];
  FakeWindow window_;
};

// With no file, a restore places nothing and creates nothing, yet it still parks the maximised
// position and allows the save that follows.
TEST_F(FormSettingsTest, FirstRunKeepsDefaultsAndSavesTheTwelveKeysInOrder) {
  FormSettings storage = Storage();
  storage.restore(window_);
  EXPECT_FALSE(storage.placementRestored());
  EXPECT_EQ(window_.applied_, 0);
  EXPECT_TRUE(window_.parked_);
  EXPECT_EQ(fields_[0].text, "c:\\KVOR\\DB\\TradeDB\\Goods.db");
  EXPECT_FALSE(std::filesystem::exists(ini_));
  // Half of 1024 - 519 is 252 rounded down, and half of 768 - 398 is 185; adding the window's size
  // gives 771 and 583.
  window_.current_.normalPosition = {252, 185, 771, 583};  // centred by the window
  storage.save(window_);
  EXPECT_EQ(FileText(ini_), FirstRunFile());
  // A second write would turn Visible from 0 to 1, so the unchanged text proves that nothing was
  // written.
  storage.saveAtDestruction(window_);  // a save has succeeded: nothing more
  EXPECT_EQ(FileText(ini_), FirstRunFile());
}

TEST_F(FormSettingsTest, SecondRunShowsTheWindowAtTheStoredPlace) {
  WriteFileBytes(ini_, FirstRunFile());
  // A stored size is ignored: the window keeps its own.
  WriteFileBytes(ini_, ReadFileBytes(ini_) + "[Other]\n");
  // Only the key with the screen size changes; the plain NormPos still says 252,185. Landing at
  // 40,30 therefore also shows which key was used. The stored right and bottom, 1,1, give way to
  // 40 + 519 = 559 and 30 + 398 = 428.
  ASSERT_TRUE(platform::WriteProfileString(ini_, "TForm1", "NormPos(1024x768)", "40,30,1,1"));
  FormSettings storage = Storage();
  storage.restore(window_);
  EXPECT_TRUE(storage.placementRestored());
  EXPECT_EQ(window_.applied_, 1);
  const WinRect r = window_.current_.normalPosition;
  EXPECT_EQ((std::array<int, 4>{r.left, r.top, r.right, r.bottom}),
            (std::array<int, 4>{40, 30, 559, 428}));
  EXPECT_EQ(window_.state_, WindowState::kNormal);
}

// Wherever the file puts the window, all of its frame comes back on a work
// area; a position already there is kept to the pixel.
TEST_F(FormSettingsTest, StoredPlaceKeepsTheWholeFrameOnAWorkArea) {
  // The second screen lies to the right of the first and is 1280 x 1024. The largest left and top
  // that fit are 1024 - 519 = 505 and 740 - 398 = 342 on the first, 2304 - 519 = 1785 and 1024 -
  // 398 = 626 on the second. At 900,100 the frame has 124 pixels of its width on the first and 395
  // on the second, so it moves right to 1024.
  window_.workAreas_ = {{0, 0, 1024, 740}, {1024, 0, 2304, 1024}};
  const struct {
    const char* name;
    const char* normPos;
    int left, top;
  } cases[] = {
      {"inside", "40,30,0,0", 40, 30},
      {"off every screen: onto the primary one", "5000,9000,0,0", 505, 342},
      {"far off to the left and above", "-5000,-9000,0,0", 0, 0},
      {"half past the primary screen's task bar", "100,600,0,0", 100, 342},
      {"mostly on the second screen", "900,100,0,0", 1024, 100},
      {"on the second screen's edge", "2000,900,0,0", 1785, 626},
  };
  for (const auto& c : cases) {
    WriteFileBytes(ini_, std::string("[TForm1]\nNormPos=") + c.normPos + "\n");
    // A new window for each case, so that no case starts from the place the one before it left.
    FakeWindow window;
    window.workAreas_ = window_.workAreas_;
    FormSettings storage = Storage();
    storage.restore(window);
    const WinRect r = window.current_.normalPosition;
    EXPECT_EQ((std::array<int, 4>{r.left, r.top, r.right, r.bottom}),
              (std::array<int, 4>{c.left, c.top, c.left + 519, c.top + 398}))
        << c.name;
  }
}

// An empty value under the key with the screen size counts as missing and the plain key is tried
// next. Unreadable pixels per inch do not block placing, but a readable number other than the
// screen's 96 does, and so does a version below 0.
TEST_F(FormSettingsTest, PositionKeyOfThisScreenSizeFirstThenThePlainOne) {
  const struct {
    const char* name;
    std::string keys;
    int left;  // -1: not placed
  } cases[] = {
      {"suffix wins", "NormPos(1024x768)=10,1,0,0\nNormPos=20,1,0,0\n", 10},
      {"empty suffix value", "NormPos(1024x768)=\nNormPos=20,1,0,0\n", 20},
      {"other screen size", "NormPos(800x600)=10,1,0,0\nNormPos=20,1,0,0\n", 20},
      {"only another size", "NormPos(800x600)=10,1,0,0\n", -1},
      {"bad words keep the current place", "NormPos=x\n", 0},
      {"min/max position alone counts as found", "MinMaxPos=1,2,3,4\n", 0},
      {"nothing stored", "Flags=0\n", -1},
      {"same pixels per inch", "PixelsPerInch=96\nNormPos=20,1,0,0\n", 20},
      {"changed pixels per inch", "PixelsPerInch=120\nNormPos=20,1,0,0\n", -1},
      {"unreadable pixels per inch", "PixelsPerInch=x\nNormPos=20,1,0,0\n", 20},
      {"older version restores nothing", "FormVersion=-1\nNormPos=20,1,0,0\n", -1},
  };
  for (const auto& c : cases) {
    WriteFileBytes(ini_, "[TForm1]\n" + c.keys);
    FakeWindow window;
    FormSettings storage = Storage();
    storage.restore(window);
    // The sign of left doubles as the expected flag. A left of 0 means a position was found but
    // the window kept its own place, which is not the same as -1.
    EXPECT_EQ(storage.placementRestored(), c.left >= 0) << c.name;
    if (c.left >= 0) {
      EXPECT_EQ(window.current_.normalPosition.left, c.left) << c.name;
    }
    EXPECT_TRUE(window.parked_) << c.name;
  }
}

// Maximised comes back; a window saved minimised (2, 6, 7) starts normal, so
// the program never reopens as a taskbar entry alone.
TEST_F(FormSettingsTest, ShowCmdRestoresTheMaximisedStateButNeverMinimises) {
  const struct {
    const char* value;
    WindowState state;
  } cases[] = {{"2", WindowState::kNormal}, {"6", WindowState::kNormal},
               {"7", WindowState::kNormal}, {"3", WindowState::kMaximized},
               {"1", WindowState::kNormal}, {"0", WindowState::kNormal},
               {"x", WindowState::kNormal}};
  for (const auto& c : cases) {
    // The show command stands alone in the file: the maximised state comes back even with no
    // position stored.
    WriteFileBytes(ini_, std::string("[TForm1]\nShowCmd=") + c.value + "\n");
    FakeWindow window;
    Storage().restore(window);
    EXPECT_EQ(window.state_, c.state) << c.value;
  }
}

TEST_F(FormSettingsTest, PathsAreRestoredTrimmedAndInvalidOnesDroppedSilently) {
  // The pixels per inch differ from the window's 96, which rules out placing but not the paths.
  // The first path has brackets, which the field refuses. The second is quoted around blanks and a
  // control character: the quotes come off first, then the trimming reaches what was inside them.
  WriteFileBytes(ini_,
                 "[TForm1]\n"
                 "PixelsPerInch=120\n"
                 "NormPos=20,1,0,0\n"
                 "FilenameEdit1_FileName=c:\\data[1]\\Goods.db\n"
                 "FilenameEdit4_FileName=\" \x01 d:\\x.db \"\n"
                 "FilenameEdit5_FileName=\n");
  FormSettings storage = Storage();
  storage.restore(window_);
  EXPECT_FALSE(storage.placementRestored());  // centred again, paths still restored
  EXPECT_EQ(fields_[0].text, "c:\\KVOR\\DB\\TradeDB\\Goods.db");
  // One set shows that the stored value was offered and refused, and not skipped beforehand.
  EXPECT_EQ(fields_[0].sets, 1);
  EXPECT_EQ(fields_[1].text, "d:\\x.db");
  EXPECT_EQ(fields_[2].text, "");  // present and empty empties the field
}

TEST_F(FormSettingsTest, QuotedValuesSurviveTheRoundTrip) {
  fields_[0].text = "'c:\\a.db'";
  fields_[1].text = "\"c:\\b.db\"";
  FormSettings first = Storage();
  first.restore(window_);
  // Set again after the restore, so that what gets saved does not depend on what the restore did
  // to the fields. The restore itself is needed, because a save without one writes nothing.
  fields_[0].text = "'c:\\a.db'";
  fields_[1].text = "\"c:\\b.db\"";
  first.save(window_);
  const std::string text = FileText(ini_);
  EXPECT_NE(text.find("FilenameEdit1_FileName=\"'c:\\a.db'\"\n"), std::string::npos);
  EXPECT_NE(text.find("FilenameEdit4_FileName=\"\"c:\\b.db\"\"\n"), std::string::npos);
  // Emptied so that the first field's text can only come back from the file.
  fields_[0].text = fields_[1].text = "";
  Storage().restore(window_);
  EXPECT_EQ(fields_[0].text, "'c:\\a.db'");
  EXPECT_EQ(fields_[1].sets, 2);  // "c:\b.db" in quotes is refused by the field
}

// Both saves do nothing, and raise no error, until a restore has run on the same object. A stored
// file is therefore not replaced by the values of a window that was not restored.
TEST_F(FormSettingsTest, NothingIsSavedWithoutARestore) {
  FormSettings storage = Storage();
  storage.save(window_);
  storage.saveAtDestruction(window_);
  EXPECT_FALSE(std::filesystem::exists(ini_));
}

TEST_F(FormSettingsTest, SaveAtDestructionWritesVisibleOne) {
  FormSettings storage = Storage();
  storage.restore(window_);
  storage.saveAtDestruction(window_);
  EXPECT_NE(FileText(ini_).find("\nVisible=1\n"), std::string::npos);
}

// Byte for byte, as our own profile layer keeps a file; the Windows
// functions keep the values but may rewrite the layout.
#ifndef _WIN32
TEST_F(FormSettingsTest, HandEditedFileKeepsItsOtherSectionsAndKeys) {
  // The section and one key are in lower case, and that key has blanks around its equals sign.
  // Both must be found regardless of case and not added a second time.
  const std::string before =
      "; mine\r\n[Paths]\r\nFilenameEdit1_FileName=keep\r\n\r\n"
      "[tform1]\r\nmine=1\r\nnormpos = 20,1,0,0\r\n\r\n[Z]\r\nA=b\r\n";
  WriteFileBytes(ini_, before);
  FormSettings storage = Storage();
  storage.restore(window_);
  storage.save(window_);
  const std::string after = ReadFileBytes(ini_);
  EXPECT_EQ(after.substr(0, after.find("[tform1]")), before.substr(0, before.find("[tform1]")));
  // The key keeps its spelling, its place and the blank before the equals sign; only what follows
  // the sign is replaced. The value is the restored place plus the window's size: 20 + 519 = 539
  // and 1 + 398 = 399. Keys not yet there follow the section's last one.
  EXPECT_NE(after.find("[tform1]\r\nmine=1\r\nnormpos =20,1,539,399\r\nFormVersion=0\r\n"),
            std::string::npos);
  // The new keys go in before the blank line, so it still separates the section from [Z].
  EXPECT_EQ(after.substr(after.find("\r\n\r\n[Z]")), "\r\n\r\n[Z]\r\nA=b\r\n");
}

#endif  // _WIN32

TEST_F(FormSettingsTest, OtherSectionsAndKeysKeepTheirValues) {
  WriteFileBytes(ini_, "[Paths]\nFilenameEdit1_FileName=keep\n[TForm1]\nMine=1\n[Z]\nA=b\n");
  FormSettings storage = Storage();
  storage.restore(window_);
  storage.save(window_);
  const auto value = [this](const char* section, const char* key) {
    // The default is a text no key here holds, so a lost key cannot pass for an empty one.
    return platform::ReadProfileString(ini_, section, key, "<absent>");
  };
  EXPECT_EQ(value("Paths", "FilenameEdit1_FileName"), "keep");
  EXPECT_EQ(value("TForm1", "Mine"), "1");
  EXPECT_EQ(value("Z", "A"), "b");
  EXPECT_EQ(value("TForm1", "FilenameEdit1_FileName"), "c:\\KVOR\\DB\\TradeDB\\Goods.db");
}

// A settings file is a few hundred bytes. One far larger (garbage, or
// settings buried in it) is not read, at any key: the window keeps its
// defaults; nor is it written over, and saving it is no error. One at the
// limit is still read.
TEST_F(FormSettingsTest, FileTooLargeToBeSettingsIsNeitherReadNorWrittenOver) {
  // The closing semicolon starts a comment line that takes in the padding, so the file stays well
  // formed at whatever size it is filled to.
  const std::string settings = "[TForm1]\nFormVersion=0\nFilenameEdit1_FileName=c:\\from the file.db\n;";
  const struct {
    std::uint64_t size;
    bool read;
  } cases[] = {{platform::kMaxProfileSize, true}, {platform::kMaxProfileSize + 1, false}, {8u << 20, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    std::string text = settings;
    // One byte short of the size, because the line break added next completes it. The limit itself
    // must be read and one byte more must not.
    text.resize(static_cast<std::size_t>(c.size) - 1, 'x');
    text += '\n';
    WriteFileBytes(ini_, text);
    // Put back for each case, since the case at the limit leaves the file's path in the field.
    fields_[0].text = "c:\\default.db";
    FormSettings storage = Storage();
    storage.restore(window_);
    EXPECT_EQ(fields_[0].text, c.read ? "c:\\from the file.db" : "c:\\default.db");
    // The case at the limit ends here: its file may be written as usual, so the checks below do
    // not apply.
    if (c.read) continue;
    EXPECT_NO_THROW(storage.save(window_));
    EXPECT_NO_THROW(storage.saveAtDestruction(window_));
    EXPECT_EQ(ReadFileBytes(ini_), text);
  }
}

TEST_F(FormSettingsTest, UnwritableFileStopsAtTheFirstKeyWithTheBareName) {
  std::filesystem::create_directory(ini_);  // nothing can be written there
  FormSettings storage = Storage();
  storage.restore(window_);
  // A failed save does not count as done, so saveAtDestruction tries again and fails with the same
  // message. That message gives the file's name without its folder.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      attempt == 0 ? storage.save(window_) : storage.saveAtDestruction(window_);
      ADD_FAILURE() << "no error";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "Unable to write to goodsfix.INI");
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(ini_));
}

// The fault seam reaches our own profile layer only.
#ifndef _WIN32
TEST_F(FormSettingsTest, WriteFailingMidwayStopsThereAndKeepsWhatWasWritten) {
  FormSettings storage = Storage();
  storage.restore(window_);
  testing::StepFaults faults;
  // Each key is a write of its own. The first brings the section and FormVersion, the second
  // Flags, and the third, for ShowCmd, fails. The keys after it are not tried, and the two already
  // written stay.
  faults.fail(platform::step::kWrite, "", EACCES, 3);
  // Set up only after the restore, so the count covers the save alone. The faults are declared
  // first and so outlive the scope that points to them.
  platform::ScopedFaultInjector scope(&faults);
  EXPECT_THROW(storage.save(window_), Error);
  EXPECT_EQ(ReadFileBytes(ini_), "[TForm1]\nFormVersion=0\nFlags=0\n");
}
#endif  // _WIN32

}  // namespace
}  // namespace goodsfix::app
