// The Win32 window's tests run on a desktop of their own, so two window
// tests side by side never take each other's focus or windows, with one
// application object for the whole run.
#include "platform/win32/windows_api.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include "app/win32/application.h"
#include "tests/win32/window_support.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  wchar_t name[64];
  wsprintfW(name, L"goodsfix-test-%lu", GetCurrentProcessId());
  HDESK desktop = CreateDesktopW(name, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
  if (desktop) SetThreadDesktop(desktop);
  goodsfix::testing::SetTestDesktop(desktop);
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  goodsfix::app::Application application(GetModuleHandleW(nullptr));
  const int result = RUN_ALL_TESTS();
  return result;
}
