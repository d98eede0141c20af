// The real Win32 window, built in this process and driven through its own
// message handling: layout and fonts, keyboard, the value rule through
// typing, the blinker, the "Тест" buttons and the repair with their boxes
// read back, and the remembered settings.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/rules/layout.h"
#include "app/rules/placement.h"
#include "app/win32/application.h"
#include "app/win32/system_text.h"
#include "app/win32/unit1.h"
#include "app/win32/window_font.h"
#include "tests/core/table_records.h"
#include "tests/support/repair_outcomes.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"
#include "tests/win32/window_support.h"

namespace goodsfix::app {
namespace {

using goodsfix::testing::ClientRectIn;
using goodsfix::testing::Pump;
using goodsfix::testing::PressKey;
using goodsfix::testing::ShownBox;
using goodsfix::testing::TempDir;
using goodsfix::testing::Type;
using goodsfix::testing::WindowText;
using goodsfix::testing::WithBoxAnswered;

std::wstring W(std::u8string_view text) { return FromUtf8(text); }

// Each test opens its form through open() and may close and reopen it to check what was saved. The
// Application object is shared by the whole run, so the fixture attaches the form's window to it
// and detaches it at the end.
class WindowTest : public ::testing::Test {
 protected:
  // BlinkCount outlives the form, so a count left by an earlier test would shift the ticks of the
  // next one.
  void SetUp() override { BlinkCount = 0; }

  // ticksByHand: the window's own timer is stopped before any message is
  // dispatched, so only the test's WM_TIMER messages tick (on a busy machine
  // a real tick could come while the window is being shown).
  TForm1& open(const std::string& iniFile = "", bool ticksByHand = false) {
    // The default settings file lies in the test's own temporary directory, so tests share no
    // saved state. A bare file name ends up in the Windows directory instead, as the settings test
    // below relies on.
    ini_ = iniFile.empty() ? dir_.file("window.INI") : iniFile;
    // A test that reopens the window calls close() first; otherwise the new form would be built
    // while the old one still exists.
    form_ = std::make_unique<TForm1>(*Application::current(), ini_);
    // This stops the system timer behind the form's back: timerRunning() still reports true, and
    // the form goes on handling WM_TIMER messages that a test sends.
    if (ticksByHand) KillTimer(form_->handle(), 1);
    Application::current()->setMainWindow(form_->handle());
    form_->Show();
    Pump();
    return *form_;
  }

  void close() {
    // Closing by message takes the path a user's click takes, on which the settings are saved. The
    // form is destroyed only after the queue is drained, so its handler still has an object to
    // work on.
    PostMessageW(form_->handle(), WM_CLOSE, 0, 0);
    Pump();
    form_.reset();
  }

  void TearDown() override {
    // close() leaves form_ null, so a test that closed its window itself does not close it twice.
    if (form_) close();
    Application::current()->setMainWindow(nullptr);
  }

  TempDir dir_;
  std::string ini_;
  std::unique_ptr<TForm1> form_;
};

TEST_F(WindowTest, ControlsFontsAndFrameAreTheLayouts) {
  TForm1& form = open();
  RECT client{};
  GetClientRect(form.handle(), &client);
  EXPECT_EQ(client.right, kClientWidth);
  EXPECT_EQ(client.bottom, kClientHeight);
  EXPECT_EQ(WindowText(form.handle()), W(kCaption));
  for (const LayoutControl& c : Layout()) {
    HWND control = form.control(c.name);
    ASSERT_NE(control, nullptr) << c.name;
    const RECT r = ClientRectIn(control, form.handle());
    EXPECT_EQ(r.left, c.left) << c.name;
    EXPECT_EQ(r.top, c.top) << c.name;
    EXPECT_EQ(r.right - r.left, c.width) << c.name;
    EXPECT_EQ(r.bottom - r.top, c.height) << c.name;
    EXPECT_EQ(WindowText(control), W(c.text)) << c.name;
    // The font: MS Sans Serif with Cyrillic glyphs, every text whole.
    const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, font);
    wchar_t face[64] = {};
    GetTextFaceW(dc, 64, face);
    EXPECT_STREQ(face, L"MS Sans Serif") << c.name;
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    // The exact height is checked for the window's own font alone; the other kinds are held to
    // face, weight and glyphs.
    if (c.font == FontKind::kWindow) {
      EXPECT_EQ(metrics.tmHeight, 16) << c.name;
    }
    EXPECT_EQ(metrics.tmWeight >= FW_BOLD, IsBold(c.font)) << c.name;
    const std::wstring text = W(c.text);
    // Room for 128 characters: a longer control text would need a larger array, as the call writes
    // one index per character.
    WORD glyphs[128] = {};
    GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs,
                     GGI_MARK_NONEXISTING_GLYPHS);
    // GGI_MARK_NONEXISTING_GLYPHS puts 0xFFFF where the font has no glyph, so this catches a font
    // that lacks the Cyrillic letters.
    for (std::size_t i = 0; i < text.size(); ++i) EXPECT_NE(glyphs[i], 0xFFFF) << c.name << i;
    SIZE extent{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
    if (c.kind == ControlKind::kLabel) {
      EXPECT_LE(extent.cx, c.width) << c.name;
    }
    SelectObject(dc, old);
    ReleaseDC(control, dc);
  }
  // A fixed dialog frame: caption and close box, no minimise or maximise.
  const LONG style = GetWindowLongW(form.handle(), GWL_STYLE);
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
  EXPECT_TRUE(GetWindowLongW(form.handle(), GWL_EXSTYLE) & WS_EX_DLGMODALFRAME);
  HMENU menu = GetSystemMenu(form.handle(), FALSE);
  // GetMenuState answers -1 for a command that is not in the menu, so these items must be removed
  // and not merely greyed.
  for (UINT gone : {SC_RESTORE, SC_SIZE, SC_MINIMIZE, SC_MAXIMIZE})
    EXPECT_EQ(GetMenuState(menu, gone, MF_BYCOMMAND), UINT(-1)) << gone;
  EXPECT_NE(GetMenuState(menu, SC_MOVE, MF_BYCOMMAND), UINT(-1));
  EXPECT_NE(GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND), UINT(-1));
  // Owned by the application's window: no taskbar button of its own.
  EXPECT_EQ(GetWindow(form.handle(), GW_OWNER), Application::current()->handle());
}

TEST_F(WindowTest, FirstShowCentresTheWindowOnTheScreen) {
  TForm1& form = open();
  RECT frame{};
  GetWindowRect(form.handle(), &frame);
  // The whole screen is the measure here, not the work area without the taskbar.
  EXPECT_EQ(frame.left, CentredOrigin(GetSystemMetrics(SM_CXSCREEN), frame.right - frame.left));
  EXPECT_EQ(frame.top, CentredOrigin(GetSystemMetrics(SM_CYSCREEN), frame.bottom - frame.top));
  EXPECT_TRUE(IsWindowVisible(form.handle()));
}

TEST_F(WindowTest, TabAndShiftTabCycleThroughTheStatedOrder) {
  TForm1& form = open();
  EXPECT_EQ(GetFocus(), form.control("Button1"));
  // The loop runs one step past the last entry, and the remainder takes i = kTabOrder.size() back
  // to entry 0, so the wrap from the last control to the first is checked too.
  for (std::size_t i = 1; i <= kTabOrder.size(); ++i) {
    PressKey(VK_TAB);
    EXPECT_EQ(GetFocus(), form.control(kTabOrder[i % kTabOrder.size()])) << i;
  }
  // Focus is back on Button1 here, so one step backwards has to wrap to the last control.
  PressKey(VK_TAB, true);
  EXPECT_EQ(GetFocus(), form.control("Button4"));
  // Entering a field by keyboard selects its whole text.
  PressKey(VK_TAB);
  // The first Tab wraps from Button4 to Button1, the second enters the field.
  PressKey(VK_TAB);
  ASSERT_EQ(GetFocus(), form.control("FilenameEdit1"));
  // start begins at 1, a value the check below refuses, so a message that fills in nothing cannot
  // pass.
  DWORD start = 1, end = 0;
  SendMessageW(GetFocus(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, static_cast<DWORD>(GetWindowTextLengthW(GetFocus())));
}

TEST_F(WindowTest, EnterRightAfterStartRepairsTheThreeShownPathsAndFieldsIgnoreEnterAndEscape) {
  TForm1& form = open();
  std::vector<std::string> calls;
  form.repair = [&calls](const std::string& d, const std::string& i, const std::string& r) {
    calls.push_back(d + "|" + i + "|" + r);
    return RepairOutcome{"OK!", {}, {}};
  };
  // No focus is set beforehand: Enter has to reach Button1 because the window starts with the
  // focus there. PressKey does not return until the helper has answered the box.
  const ShownBox box = WithBoxAnswered([] { PressKey(VK_RETURN); });
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0],
            "c:\\KVOR\\DB\\TradeDB\\Goods.db|c:\\KVOR\\DB\\TradeDB\\Office\\Goods.db|"
            "c:\\KVOR\\DB\\TradeDB\\GoodsRes.db");
  EXPECT_EQ(box.text, L"OK!");
  EXPECT_EQ(box.caption, Application::current()->title());
  EXPECT_FALSE(box.icon);
  SetFocus(form.control("FilenameEdit4"));
  const std::wstring before = WindowText(GetFocus());
  for (UINT key : {VK_RETURN, VK_ESCAPE}) PressKey(key);
  SetFocus(form.control("Button2"));
  PressKey(VK_ESCAPE);
  Pump();
  // Still the one call from the start: neither key in the field, nor Escape on a button, began
  // another repair.
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(WindowText(form.control("FilenameEdit4")), before);
  EXPECT_TRUE(IsWindowVisible(form.handle()));
}

// The height of one line of the information dialog's text.
int MessageLineHeight() {
  NONCLIENTMETRICSW metrics{};
  // The system call reads cbSize to learn which layout of the structure it is given, so it must be
  // set first.
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  const GdiFont font(CreateFontIndirectW(&metrics.lfMessageFont));
  return TextHeightOf(font.get());
}

TEST_F(WindowTest, ALongPathInTheInformationBoxIsBrokenAfterItsFoldersAndShownWhole) {
  TForm1& form = open();
  std::string path = "C:";
  // Twenty folders and the file name make 184 characters without a blank, so plain word wrapping
  // would find no place to break.
  for (int i = 0; i < 20; ++i) path += "\\Folder" + std::to_string(i);
  path += "\\GoodsRes.db";
  const std::string message = "Created:\r\n" + path;
  form.repair = [&message](const std::string&, const std::string&, const std::string&) {
    return RepairOutcome{message, {}, {}};
  };
  const ShownBox box = WithBoxAnswered([&form] { SendMessageW(form.control("Button1"), BM_CLICK, 0, 0); });
  EXPECT_EQ(box.text, FromAnsi(message)) << "the text control holds the text as given";
  EXPECT_FALSE(box.icon);
  EXPECT_LE(box.textSize.cx, GetSystemMetrics(SM_CXSCREEN) / 2);
  // A path without blanks wider than the limit takes more than one line.
  EXPECT_GE(box.textSize.cy, 3 * MessageLineHeight());
}

// The box's icon follows what the repair came to, whatever its text says:
// the warning icon for a loss and for a doubt, none for a whole repair.
TEST_F(WindowTest, TheRepairsBoxTakesItsIconFromTheOutcome) {
  TForm1& form = open();
  // One form serves all the cases in turn, so an icon kept over from the case before would show up
  // as a failure.
  for (const auto& c : goodsfix::testing::RepairOutcomeCases()) {
    form.repair = [&c](const std::string&, const std::string&, const std::string&) { return c.outcome; };
    const ShownBox box = WithBoxAnswered([&form] { SendMessageW(form.control("Button1"), BM_CLICK, 0, 0); });
    EXPECT_EQ(box.text, FromAnsi(c.outcome.message)) << c.name;
    EXPECT_EQ(box.icon, c.warning) << c.name;
    EXPECT_FALSE(box.systemBox) << c.name << ": the information dialog, not the error box";
  }
}

TEST_F(WindowTest, TypedTextGoesThroughTheValueRule) {
  TForm1& form = open();
  SetFocus(form.control("FilenameEdit5"));
  // Selecting the whole text makes the first typed character replace the old value.
  SendMessageW(GetFocus(), EM_SETSEL, 0, -1);
  Type(L"C:\\My Data\\GoodsRes.db");
  // Without quotes the value ends at the first blank, so "C:\My Data\GoodsRes.db" gives "C:\My".
  EXPECT_EQ(form.FilenameEdit5().fileName(), "C:\\My");
  SendMessageW(GetFocus(), EM_SETSEL, 0, -1);
  Type(L"\"C:\\My Data\\GoodsRes.db\"");
  EXPECT_EQ(form.FilenameEdit5().fileName(), "C:\\My Data\\GoodsRes.db");
  SendMessageW(GetFocus(), EM_SETSEL, 0, -1);
  Type(L"C:\\a\"b c\"d.db");
  // Quotes inside the text are dropped but still protect the blank between them: a"b c"d becomes
  // ab cd.
  EXPECT_EQ(form.FilenameEdit5().fileName(), "C:\\ab cd.db");
}

// The browse button inside each path field stays drawn whatever its field
// repaints: the focus coming by keyboard, typing, a selection, a text
// scrolled to its end and back, the focus leaving. After each step every
// button's pixels in the window are those it draws itself.
TEST_F(WindowTest, BrowseButtonsStayDrawnThroughFocusTypingSelectionAndScrolling) {
  // With the timer stopped, no blink can repaint anything between the two pictures that are
  // compared.
  TForm1& form = open("", true);
  TFilenameEdit* fields[] = {&form.FilenameEdit1(), &form.FilenameEdit4(),
                             &form.FilenameEdit5()};
  const auto expectButtonsDrawn = [&fields](const std::string& step) {
    for (TFilenameEdit* field : fields) {
      // Pending painting is carried out first, so the screen is compared in its settled state.
      UpdateWindow(GetAncestor(field->handle(), GA_ROOT));
      Pump();
      const goodsfix::testing::Picture drawn = goodsfix::testing::PrintedPicture(field->button());
      // Two empty pictures would count as equal, so a button without a client area must fail here.
      ASSERT_FALSE(drawn.pixels.empty());
      const goodsfix::testing::Picture shown = goodsfix::testing::ScreenPicture(field->button());
      EXPECT_EQ(goodsfix::testing::Difference(shown, drawn), "")
          << "after " << step << ": the button of control " << GetDlgCtrlID(field->handle());
    }
  };
  expectButtonsDrawn("showing");
  ASSERT_EQ(GetFocus(), form.control("Button1"));
  // The fields follow Button1 directly in tab order, which is why a single Tab at the top of each
  // round reaches the next one.
  for (TFilenameEdit* field : fields) {
    const std::string name = std::to_string(GetDlgCtrlID(field->handle()));
    PressKey(VK_TAB);  // from the control before it in tab order
    ASSERT_EQ(GetFocus(), field->handle());
    expectButtonsDrawn("focus by Tab " + name);
    Type(L"x");
    expectButtonsDrawn("typing " + name);
    PressKey(VK_LEFT, true);
    PressKey(VK_HOME, true);
    expectButtonsDrawn("selecting by keyboard " + name);
    // A selection set by message takes another way through the control than one made with the keys
    // above.
    SendMessageW(field->handle(), EM_SETSEL, 2, 5);
    expectButtonsDrawn("a selection set " + name);
    PressKey(VK_END);
    Type(std::wstring(80, L'\x0436'));  // far wider than the field: it scrolls
    expectButtonsDrawn("scrolling to the end " + name);
    PressKey(VK_HOME);
    expectButtonsDrawn("scrolling back " + name);
  }
  PressKey(VK_TAB);
  expectButtonsDrawn("the focus leaving the last field");
}

TEST_F(WindowTest, BrowsingPutsTheChosenPathInQuotesWhenItHoldsABlank) {
  TForm1& form = open();
  const std::string folder = dir_.file("My Data");
  // The folder is created but the file is not, so the dialog has to accept the name of a file that
  // does not exist yet.
  CreateDirectoryW(FromAnsi(folder).c_str(), nullptr);
  const std::string chosen = folder + "\\GoodsRes.db";
  TFilenameEdit& field = form.FilenameEdit5();
  ASSERT_TRUE(goodsfix::testing::WithFileChosen(
      [&field] { SendMessageW(field.button(), BM_CLICK, 0, 0); }, FromAnsi(chosen)));
  // The field shows the quotes, while fileName() gives the path without them.
  EXPECT_EQ(WindowText(field.handle()), L"\"" + FromAnsi(chosen) + L"\"");
  EXPECT_EQ(field.fileName(), chosen);
  EXPECT_EQ(GetFocus(), field.handle());
}

TEST_F(WindowTest, APathTheAnsiCodePageCannotHoldIsRefusedNotChanged) {
  TForm1& form = open();
  // The Greek capital omega stands for a character outside the ANSI code page; the test presumes a
  // code page that lacks it, such as the Cyrillic one. The message shows it as a question mark.
  SetWindowTextW(form.control("FilenameEdit1"), L"C:\\\u03A9mega\\Goods.db");
  const ShownBox box = WithBoxAnswered([&form] {
    SendMessageW(form.control("Button2"), BM_CLICK, 0, 0);
  });
  EXPECT_TRUE(box.icon);
  EXPECT_NE(box.text.find(W(u8"кодовой странице")), std::wstring::npos) << box.text.size();
  EXPECT_NE(box.text.find(L"C:\\?mega\\Goods.db"), std::wstring::npos);
  // Closing saves the paths, which would refuse it again.
  SetWindowTextW(form.control("FilenameEdit1"), L"C:\\mega\\Goods.db");
}

// A 304-character path in an error: the box stays within the work area,
// its text broken after the path's folders and, in a name longer than a
// line, where it must; nothing of the message is lost.
TEST_F(WindowTest, AnErrorBoxWithALongPathStaysWithinTheWorkArea) {
  TForm1& form = open();
  std::string path = "C:\\Data";
  while (path.size() < 200) path += "\\Folder" + std::to_string(path.size());
  // The loop stops at 205 characters, so 95 letters follow: 205 + 1 + 95 + 3 = 304. That last name
  // is longer than a line and has no folder break inside it.
  path += "\\" + std::string(300 - path.size(), 'N') + ".db";
  ASSERT_EQ(path.size(), 304u);
  form.FilenameEdit4().setFileName(path);
  RECT box{};
  // The rectangle is taken on the helper thread while the box is still open, and is read here only
  // after that thread has been joined.
  const ShownBox shown = WithBoxAnswered(
      [&form] { SendMessageW(form.control("Button3"), BM_CLICK, 0, 0); },
      [&box](HWND window) { GetWindowRect(window, &box); });
  ASSERT_TRUE(shown.systemBox) << "the error box";
  EXPECT_TRUE(shown.icon);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(MonitorFromWindow(form.handle(), MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& area = monitor.rcWork;
  EXPECT_GE(box.left, area.left);
  EXPECT_GE(box.top, area.top);
  EXPECT_LE(box.right, area.right);
  EXPECT_LE(box.bottom, area.bottom);
  EXPECT_LE(box.right - box.left, (area.right - area.left) * 3 / 4);
  // The text as the error gave it once its added line breaks are taken out.
  std::wstring joined = shown.text;
  // Each pass removes one line break, so the path can be found in one piece even where it was
  // broken inside the file name.
  for (std::size_t at; (at = joined.find(L"\r\n")) != std::wstring::npos;) joined.erase(at, 2);
  EXPECT_NE(joined.find(FromAnsi(path)), std::wstring::npos);
  EXPECT_GE(std::count(shown.text.begin(), shown.text.end(), L'\n'), 3);
  EXPECT_NE(shown.text.find(L"\\\r\n"), std::wstring::npos) << "a break after a folder";
}

TEST_F(WindowTest, WarningLinesBlinkForTenTicksThenStayRed) {
  TForm1& form = open("", true);
  EXPECT_TRUE(form.timerRunning()) << "ticking from creation";
  const COLORREF red = RGB(255, 0, 0), white = RGB(255, 255, 255);
  EXPECT_TRUE(goodsfix::testing::DrawsColour(form.control("Label4"), red));
  std::wstring seen;
  for (int tick = 1; tick <= 10; ++tick) {
    // Sent, not posted, so the tick has been handled when the call returns and the colour can be
    // read at once.
    SendMessageW(form.handle(), WM_TIMER, 1, 0);
    const COLORREF colour = form.warningColour();
    seen += colour == red ? L'R' : L'W';
    for (const char* label : {"Label4", "Label5"}) {
      EXPECT_TRUE(goodsfix::testing::DrawsColour(form.control(label), colour)) << tick;
      // The other colour must be absent as well, or a label only partly repainted would pass.
      EXPECT_FALSE(goodsfix::testing::DrawsColour(form.control(label), colour == red ? white : red))
          << tick;
    }
  }
  // Odd ticks turn the lines white and even ones red, so the tenth and last leaves them red.
  EXPECT_EQ(seen, L"WRWRWRWRWR");
  EXPECT_FALSE(form.timerRunning());
  EXPECT_EQ(BlinkCount, 10);
}

TEST_F(WindowTest, TestButtonsReportASoundTableAndAMissingOne) {
  GOODSFIX_REQUIRE_SAMPLES();
  TForm1& form = open();
  // The copy's name holds a blank on purpose: read without quotes, the path would end at "My" and
  // the table would not be found.
  const std::string table =
      dir_.copy(goodsfix::testing::SamplesDir() + "/delphi-db-samples/country.db", "My Goods.db");
  form.FilenameEdit4().setFileName(table);
  ShownBox box = WithBoxAnswered([&form] { SendMessageW(form.control("Button3"), BM_CLICK, 0, 0); });
  EXPECT_EQ(box.text, W(u8"Таблица открывается нормально!"));
  EXPECT_FALSE(box.icon);
  const std::string missing = dir_.file("none.db");
  form.FilenameEdit5().setFileName(missing);
  box = WithBoxAnswered([&form] { SendMessageW(form.control("Button4"), BM_CLICK, 0, 0); });
  EXPECT_EQ(box.text, W(u8"ОШИБКА! Файл не существует: ") + FromAnsi(missing) + L".");
  EXPECT_TRUE(box.icon);
  EXPECT_TRUE(box.systemBox);
  EXPECT_EQ(box.caption, Application::current()->title());
  EXPECT_TRUE(IsWindowEnabled(form.handle())) << "enabled again after the box";
}

TEST_F(WindowTest, RepairThroughTheWindowCopiesEveryRecord) {
  GOODSFIX_REQUIRE_SAMPLES();
  TForm1& form = open();
  const std::string intact =
      dir_.copy(goodsfix::testing::SamplesDir() + "/delphi-db-samples/country.db", "intact.db");
  std::string bytes = goodsfix::testing::ReadFileBytes(intact);
  // Only the first 300 bytes are lost and the rest stays as it was, so the intact table's records
  // are what the repair must give back. The sample must be at least that long.
  std::fill(bytes.begin(), bytes.begin() + 300, '\0');
  const std::string damaged = dir_.file("Goods.db");
  goodsfix::testing::WriteFileBytes(damaged, bytes);
  const std::string result = dir_.file("GoodsRes.db");
  form.FilenameEdit1().setFileName(damaged);
  form.FilenameEdit4().setFileName(intact);
  form.FilenameEdit5().setFileName(result);
  const ShownBox box = WithBoxAnswered([&form] { SendMessageW(form.control("Button1"), BM_CLICK, 0, 0); });
  // Searching backwards from position 0 can match only at the start, so this asks whether the text
  // begins with the sentence.
  EXPECT_EQ(box.text.rfind(W(u8"Восстановление завершено! Создан файл:"), 0), 0u) << box.text.size();
  EXPECT_NE(box.text.find(FromAnsi(result)), std::wstring::npos);
  EXPECT_EQ(goodsfix::testing::ReadRecords(result), goodsfix::testing::ReadRecords(intact));
}

// Returns the keys in file order, duplicates included; lines without an equals sign, such as the
// section header, are passed over.
std::vector<std::string> KeysOf(const std::string& iniPath) {
  std::ifstream in(iniPath, std::ios::binary);
  std::vector<std::string> keys;
  for (std::string line; std::getline(in, line);)
    if (const auto eq = line.find('='); eq != std::string::npos) keys.push_back(line.substr(0, eq));
  return keys;
}

TEST_F(WindowTest, SettingsAreWrittenToTheWindowsDirectoryAndRestored) {
  const std::string ini = "goodsfix_window_test.INI";
  wchar_t windows[MAX_PATH] = {};
  GetWindowsDirectoryW(windows, MAX_PATH);
  const std::wstring file = std::wstring(windows) + L"\\" + FromAnsi(ini);
  // A file left by an interrupted run would otherwise supply the first window's settings.
  DeleteFileW(file.c_str());
  TForm1& form = open(ini);
  form.FilenameEdit1().setFileName("C:\\data one\\Goods.db");
  SetWindowPos(form.handle(), nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // The settings are written on closing, so the file is read only afterwards. form refers to a
  // destroyed object from here on, hence the new reference for the reopened window.
  close();
  const std::string path = ToAnsiPath(file);
  const std::vector<std::string> keys = KeysOf(path);
  // The number of keys and their first and last names are fixed here, so a key added to the saved
  // settings needs a change in this test.
  ASSERT_EQ(keys.size(), 12u);
  EXPECT_EQ(keys[0], "FormVersion");
  EXPECT_EQ(keys[11], "FilenameEdit5_FileName");
  TForm1& again = open(ini);
  EXPECT_EQ(again.FilenameEdit1().fileName(), "C:\\data one\\Goods.db");
  RECT frame{};
  GetWindowRect(again.handle(), &frame);
  EXPECT_EQ(frame.left, 10);
  EXPECT_EQ(frame.top, 20);
  close();
  DeleteFileW(file.c_str());
}

// Gives the value of the first line that starts with the key and an equals sign, so a longer key
// with the same beginning does not match. A missing key and an empty value both give "".
std::string KeyValue(const std::string& iniPath, const std::string& key) {
  std::ifstream in(iniPath, std::ios::binary);
  for (std::string line; std::getline(in, line);) {
    // The file is read in binary, which leaves the carriage return at the end of each line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return "";
}

// The program minimised to its taskbar entry and closed so is saved so
// (ShowCmd 2), but starts again in its normal place: the window shown and
// drawn at its stored position, the taskbar entry not minimised; and what
// it then saves is what it is.
TEST_F(WindowTest, AProgramClosedMinimisedReopensInItsNormalPlaceAndSavesThat) {
  const std::string ini = dir_.file("minimised.INI");
  HWND application = Application::current()->handle();
  TForm1& form = open(ini);
  // The position is set before minimising, since it is the normal place that has to survive.
  SetWindowPos(form.handle(), nullptr, 30, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  Application::current()->minimize();
  Pump();
  ASSERT_TRUE(IsIconic(application));
  close();
  EXPECT_EQ(KeyValue(ini, "ShowCmd"), "2");
  // A new run's taskbar entry: not yet shown, not minimised.
  ShowWindow(application, SW_RESTORE);
  // The application's window outlives the form, so the state of a fresh start is made by hand:
  // restored first, then hidden.
  ShowWindow(application, SW_HIDE);
  Pump();
  TForm1& again = open(ini);
  EXPECT_FALSE(IsIconic(application));
  EXPECT_TRUE(IsWindowVisible(application));
  EXPECT_TRUE(IsWindowVisible(again.handle()));
  EXPECT_FALSE(IsIconic(again.handle()));
  RECT frame{};
  GetWindowRect(again.handle(), &frame);
  EXPECT_EQ(frame.left, 30);
  EXPECT_EQ(frame.top, 40);
  // Drawn in the window, not only created: a button's pixels are its own.
  UpdateWindow(again.handle());
  Pump();
  const HWND button = again.control("Button2");
  EXPECT_EQ(goodsfix::testing::Difference(goodsfix::testing::ScreenPicture(button),
                                          goodsfix::testing::PrintedPicture(button)),
            "");
  close();
  // The minimised state was saved once as 2; after a normal start it must not be carried on.
  EXPECT_EQ(KeyValue(ini, "ShowCmd"), "1");
}

TEST_F(WindowTest, AnotherPixelsPerInchCentresAgainButKeepsThePaths) {
  const std::string ini = dir_.file("dpi.INI");
  HDC dc = GetDC(nullptr);
  const int ppi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the form reads it. The stored value is 24 above the real one, for example 120 on a
  // screen of 96, which makes it differ on any screen.
  std::ofstream(ini, std::ios::binary)
      << "[TForm1]\r\nFormVersion=0\r\nPixelsPerInch=" << ppi + 24
      << "\r\nNormPos=10,20,500,400\r\nFilenameEdit4_FileName=C:\\kept\\Goods.db\r\n";
  TForm1& form = open(ini);
  RECT frame{};
  GetWindowRect(form.handle(), &frame);
  // Had the stored place been used, the window would stand at 10, 20.
  EXPECT_EQ(frame.left, CentredOrigin(GetSystemMetrics(SM_CXSCREEN), frame.right - frame.left));
  EXPECT_EQ(frame.top, CentredOrigin(GetSystemMetrics(SM_CYSCREEN), frame.bottom - frame.top));
  EXPECT_EQ(form.FilenameEdit4().fileName(), "C:\\kept\\Goods.db");
}

}  // namespace
}  // namespace goodsfix::app
