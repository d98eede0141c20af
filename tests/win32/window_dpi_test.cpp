// The window and the information dialog at 96, 120 and 144 pixels per inch.
// The system's setting (LogPixels of the current user's desktop) is read
// once by each process as it starts, so each setting is tried in a run of
// this program of its own, started with the setting in place and put back
// afterwards (tests that create windows take turns: see CMakeLists.txt).
//
// Each run checks every control of the layout: its place is the layout's
// rectangle scaled, its font has Cyrillic glyphs, its text fits its place
// and has grown with the window (the bold caption and the red warnings too);
// no label draws over a button; the information dialog's OK button grows
// with its text.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/rules/layout.h"
#include "app/rules/placement.h"
#include "app/win32/application.h"
#include "app/win32/message_boxes.h"
#include "app/win32/system_text.h"
#include "app/win32/unit1.h"
#include "app/win32/window_font.h"
#include "tests/support/temp_dir.h"
#include "tests/win32/window_support.h"

namespace goodsfix::app {
namespace {

using goodsfix::testing::Difference;
using goodsfix::testing::Picture;
using goodsfix::testing::PrintedPicture;
using goodsfix::testing::Pump;
using goodsfix::testing::ScreenPicture;
using goodsfix::testing::TempDir;
using goodsfix::testing::WindowText;

constexpr const char* kChildVariable = "GOODSFIX_DPI_RUN";
constexpr const char* kMeasuredMark = "measured at pixels per inch ";

// LogPixels of the current user's desktop set for as long as this lives,
// then put back as it was (removed when it was not there).
class LogPixelsSetting {
 public:
  explicit LogPixelsSetting(DWORD pixelsPerInch) {
    RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0,
                    KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_, nullptr);
    DWORD size = sizeof old_;
    DWORD type = 0;
    had_ = RegQueryValueExW(key_, L"LogPixels", nullptr, &type, reinterpret_cast<BYTE*>(&old_),
                            &size) == ERROR_SUCCESS &&
           type == REG_DWORD;
    set(pixelsPerInch);
  }
  ~LogPixelsSetting() {
    if (had_)
      set(old_);
    else
      RegDeleteValueW(key_, L"LogPixels");
    RegCloseKey(key_);
  }
  LogPixelsSetting(const LogPixelsSetting&) = delete;
  LogPixelsSetting& operator=(const LogPixelsSetting&) = delete;

 private:
  void set(DWORD value) {
    RegSetValueExW(key_, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                   sizeof value);
  }

  HKEY key_ = nullptr;
  DWORD old_ = 0;
  bool had_ = false;
};

struct ChildRun {
  DWORD exitCode = 1;
  std::string output;
};

// This program again, with only the tests of filter, kChildVariable set to
// pixelsPerInch, its output in a file.
ChildRun RunThisProgram(const std::string& filter, int pixelsPerInch, const TempDir& dir) {
  ChildRun run;
  wchar_t program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  const std::wstring outputPath = FromAnsi(dir.file("run-" + std::to_string(pixelsPerInch)));
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE output = CreateFileW(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (output == INVALID_HANDLE_VALUE) return run;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = output;
  startup.hStdError = output;
  std::wstring command =
      L"\"" + std::wstring(program) + L"\" --gtest_filter=" + FromAnsi(filter);
  SetEnvironmentVariableA(kChildVariable, std::to_string(pixelsPerInch).c_str());
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(program, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  SetEnvironmentVariableA(kChildVariable, nullptr);
  CloseHandle(output);
  if (!started) return run;
  if (WaitForSingleObject(process.hProcess, 90000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 99);
    WaitForSingleObject(process.hProcess, 10000);
  }
  GetExitCodeProcess(process.hProcess, &run.exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  std::ifstream in(ToAnsiPath(outputPath), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  run.output = text.str();
  return run;
}

TEST(WindowDpiTest, EveryTextFitsItsScaledPlaceAt96And120And144PixelsPerInch) {
  TempDir dir;
  for (int pixelsPerInch : {96, 120, 144}) {
    ChildRun run;
    {
      const LogPixelsSetting setting(static_cast<DWORD>(pixelsPerInch));
      run = RunThisProgram("WindowAtThisDpi.*", pixelsPerInch, dir);
    }
    EXPECT_EQ(run.exitCode, 0u) << pixelsPerInch << " pixels per inch:\n" << run.output;
    EXPECT_NE(run.output.find(kMeasuredMark + std::to_string(pixelsPerInch)), std::string::npos)
        << pixelsPerInch << " pixels per inch: the run measured nothing:\n" << run.output;
  }
}

// A font's text as drawn: its extent, and whether every glyph is there.
struct TextMeasure {
  SIZE extent{};
  int characterHeight = 0;
  bool glyphsPresent = true;
};

TextMeasure Measure(HFONT font, const std::wstring& text) {
  TextMeasure m;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &m.extent);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  m.characterHeight = metrics.tmHeight - metrics.tmInternalLeading;
  std::vector<WORD> glyphs(text.size());
  GetGlyphIndicesW(dc, text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                   GGI_MARK_NONEXISTING_GLYPHS);
  for (WORD g : glyphs) m.glyphsPresent = m.glyphsPresent && g != 0xFFFF;
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return m;
}

HFONT FontOf(HWND control) {
  return reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
}

// Run only as the child of the test above.
TEST(WindowAtThisDpi, TextsFitTheirScaledPlacesAndGrowWithTheWindow) {
  const char* expected = std::getenv(kChildVariable);
  if (!expected) GTEST_SKIP() << "run by WindowDpiTest with a pixels-per-inch setting";
  const int ppi = ScreenPixelsPerInch();
  ASSERT_EQ(std::to_string(ppi), expected) << "the system's setting did not take";
  std::printf("%s%d\n", kMeasuredMark, ppi);
  BlinkCount = 0;
  TempDir dir;
  Application& application = *Application::current();
  auto form = std::make_unique<TForm1>(application, dir.file("dpi.INI"));
  KillTimer(form->handle(), 1);
  application.setMainWindow(form->handle());
  form->Show();
  Pump();

  const Scale scale = LayoutScale(ppi, TextHeightOf(FontOf(form->control("Label1"))));
  RECT client{};
  GetClientRect(form->handle(), &client);
  EXPECT_EQ(client.right, scale.apply(kClientWidth));
  EXPECT_EQ(client.bottom, scale.apply(kClientHeight));
  const int edge = GetSystemMetrics(SM_CXEDGE);
  for (const LayoutControl& c : Layout()) {
    const std::string name(c.name);
    HWND control = form->control(c.name);
    ASSERT_NE(control, nullptr) << name;
    const RECT r = goodsfix::testing::ClientRectIn(control, form->handle());
    EXPECT_EQ(r.left, scale.apply(c.left)) << name;
    EXPECT_EQ(r.top, scale.apply(c.top)) << name;
    EXPECT_EQ(r.right, scale.apply(c.left + c.width)) << name;
    EXPECT_EQ(r.bottom, scale.apply(c.top + c.height)) << name;
    const std::wstring text = FromUtf8(c.text);
    const TextMeasure shown = Measure(FontOf(control), text);
    const GdiFont designFont(CreateWindowFont(FontHeight(c.font), IsBold(c.font)));
    const TextMeasure design = Measure(designFont.get(), text);
    EXPECT_TRUE(shown.glyphsPresent) << name;
    // The font is the one of 96 pixels per inch, scaled as the window is.
    EXPECT_NEAR(shown.characterHeight, scale.apply(design.characterHeight), 1) << name;
    EXPECT_GE(shown.extent.cx * 100, scale.apply(design.extent.cx) * 85)
        << name << ": " << shown.extent.cx << " wide, " << design.extent.cx << " at 96 scaled by "
        << scale.num << "/" << scale.den;
    // And the text fits its place.
    RECT inside{};
    GetClientRect(control, &inside);
    const int margin = c.kind == ControlKind::kLabel ? 0 : 2 * edge;
    if (c.kind != ControlKind::kPathField) {
      EXPECT_LE(shown.extent.cx + margin, inside.right) << name;
    }
    EXPECT_LE(shown.extent.cy + margin, inside.bottom) << name;
  }

  // No label draws over a button it touches (Label3 and Button4 share a
  // row): after every label is drawn again, each button's pixels are its own.
  UpdateWindow(form->handle());
  Pump();
  for (const LayoutControl& c : Layout())
    if (c.kind == ControlKind::kLabel)
      RedrawWindow(form->control(c.name), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  Pump();
  for (const char* button : {"Button2", "Button3", "Button4"}) {
    const HWND control = form->control(button);
    EXPECT_EQ(Difference(ScreenPicture(control), PrintedPicture(control)), "") << button;
  }

  // The information dialog: its OK button grows with the screen's pixels per
  // inch and holds its text with room around it.
  RECT ok{};
  SIZE okText{};
  goodsfix::testing::WithBoxAnswered(
      [] { ShowMessage(ToAnsiPath(FromUtf8(u8"Таблица открывается нормально!"))); },
      [&ok, &okText](HWND box) {
        HWND button = GetDlgItem(box, IDOK);
        GetClientRect(button, &ok);
        okText = Measure(FontOf(button), WindowText(button)).extent;
      });
  EXPECT_EQ(ok.right, MulDiv(75, ppi, kDesignPixelsPerInch));
  EXPECT_EQ(ok.bottom, MulDiv(23, ppi, kDesignPixelsPerInch));
  EXPECT_LE(okText.cx * 2, ok.right) << "room beside the text";
  EXPECT_LE(okText.cy + 4 * edge, ok.bottom) << "room above and below the text";

  PostMessageW(form->handle(), WM_CLOSE, 0, 0);
  Pump();
  form.reset();
  application.setMainWindow(nullptr);
}

}  // namespace
}  // namespace goodsfix::app
