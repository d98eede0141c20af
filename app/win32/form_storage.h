// FormStorage1 of the Win32 window: the rules of app/rules/form_settings.h
// over the window's real placement record (GetWindowPlacement and
// SetWindowPlacement, positions as the system gives them), the screen's
// size and pixels per inch from the system, and the settings file through
// the system's profile functions (a bare name lives in the Windows
// directory). A minimised program is the application's taskbar entry
// minimised; a program saved minimised starts in its normal state.
#pragma once

#include "platform/win32/windows_api.h"

#include <memory>
#include <string>
#include <vector>

#include "app/rules/form_settings.h"

namespace goodsfix::app {

class TFormStorage {
 public:
  // form: the main window; application: the window of the taskbar entry.
  TFormStorage(HWND form, HWND application, std::string iniFileName,
               std::vector<StoredPath> paths);
  ~TFormStorage();
  TFormStorage(const TFormStorage&) = delete;
  TFormStorage& operator=(const TFormStorage&) = delete;

  void restore();
  void save();
  void saveAtDestruction();

  bool placementRestored() const { return settings_.placementRestored(); }
  // The state the restore asked for, which showing the window applies.
  WindowState restoredState() const;

 private:
  class Win32StoredWindow;
  std::unique_ptr<Win32StoredWindow> window_;
  FormSettings settings_;
};

}  // namespace goodsfix::app
