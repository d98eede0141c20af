// Unit1 of the Win32 window: TForm1, created once by the program. Every control
// is a window of its own at the layout's pixel position (app/rules/layout.h),
// scaled with the screen's pixels per inch; the click handlers read the
// path fields and call the table operations; Timer1 drives the warning
// blinker; FormStorage1 restores on the first showing and saves on close.
#pragma once

#include "platform/win32/windows_api.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "app/win32/filename_edit.h"
#include "app/win32/form_storage.h"
#include "app/win32/window_font.h"
#include "tables/repair.h"

namespace goodsfix::app {

class Application;

// Ticks handled by Timer1Timer so far; never reset.
extern int BlinkCount;

class TForm1 {
 public:
  using RepairFunction =
      std::function<RepairOutcome(const std::string&, const std::string&, const std::string&)>;

  // Creates the window hidden, its controls and its running timer.
  // iniFileName: the settings file's bare name (IniFileName of the program).
  TForm1(Application& application, const std::string& iniFileName);
  ~TForm1();
  TForm1(const TForm1&) = delete;
  TForm1& operator=(const TForm1&) = delete;

  HWND handle() const { return handle_; }
  // The control named as in the layout ("Label4", "Button1", ...).
  HWND control(std::string_view name) const;
  TFilenameEdit& FilenameEdit1() { return edits_[0]; }
  TFilenameEdit& FilenameEdit4() { return edits_[1]; }
  TFilenameEdit& FilenameEdit5() { return edits_[2]; }
  TFormStorage& FormStorage1() { return *storage_; }

  // The first showing: restores the remembered settings, centres the window
  // unless a position was restored, shows it and focuses Button1.
  void Show();
  // Ends the message loop when the window is gone (the program's window).
  void quitOnDestroy(bool quit) { quitOnDestroy_ = quit; }

  // The repair behind Button1; goodsfix::RepairTable unless a test replaces it.
  RepairFunction repair;

  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Timer1Timer();
  void TestTable(const std::string& path);

  // The warning lines' colour now (red or white), and whether Timer1 runs.
  COLORREF warningColour() const { return warningColour_; }
  bool timerRunning() const { return timerRunning_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  void createWindow();
  void createControls();
  void click(int id);
  void centre();
  void setWarningColour(COLORREF colour);

  Application& application_;
  HWND handle_ = nullptr;
  std::map<std::string, HWND, std::less<>> controls_;
  TFilenameEdit edits_[3];
  std::unique_ptr<TFormStorage> storage_;
  GdiFont windowFont_, button1Font_, warningFont_;
  COLORREF warningColour_;
  bool timerRunning_ = false;
  bool quitOnDestroy_ = false;
};

}  // namespace goodsfix::app
