// The application object of the Win32 window: the application title and
// program icon, the program's single taskbar entry (a hidden application
// window that owns every other window of the program, so the main window
// has no taskbar button of its own), the message loop with the window's
// keyboard, and the guard that sends an escaping error to the error box.
#pragma once

#include "platform/win32/windows_api.h"

#include <functional>
#include <string>

namespace goodsfix::app {

class Application {
 public:
  // Derives the title from the program file's name and creates the
  // application window (not yet shown).
  explicit Application(HINSTANCE instance);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  HINSTANCE instance() const { return instance_; }
  HWND handle() const { return handle_; }
  const std::wstring& title() const { return title_; }
  HICON icon() const { return icon_; }

  // The window the taskbar entry brings forward; the message loop's
  // keyboard applies to it.
  void setMainWindow(HWND window) { main_ = window; }
  HWND mainWindow() const { return main_; }
  // Shows the taskbar entry (the application window has no size).
  void showTaskbarEntry();
  void minimize();

  // Runs until WM_QUIT.
  void run();
  // Handles one message as the loop does: the window's keyboard, then
  // translation and dispatch.
  void processMessage(MSG& message);

  // The running application; null before and after.
  static Application* current();

 private:
  bool preTranslate(const MSG& message);
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  HINSTANCE instance_;
  HWND handle_ = nullptr;
  HWND main_ = nullptr;
  std::wstring title_;
  HICON icon_ = nullptr;
};

// The application title from the program file's path as the system
// reports it.
std::wstring ApplicationTitleOfThisProgram();

// Runs an event handler; an error escaping it goes to the error box, so the
// window stays usable.
void RunGuarded(const std::function<void()>& handler);

}  // namespace goodsfix::app
