// drive_goodsfix GOODSFIX.EXE [DAMAGED INTACT RESULT]
// Starts the unchanged goodsfix.exe on a desktop of its own, checks its
// window's client size, types the three paths into the fields, clicks
// "Восстановить", prints the box that answers (UTF-8), presses its OK and
// closes the window. Exits 0 when the box was no error box and goodsfix.exe
// ended with exit code 0. Without the paths it only starts and closes it.
#include "platform/win32/windows_api.h"

#include <cstdio>
#include <string>
#include <vector>

#include "tests/win32/box_reader.h"

namespace {

struct Found {
  DWORD process;
  HWND form = nullptr;
};

BOOL CALLBACK FindForm(HWND window, LPARAM data) {
  auto* found = reinterpret_cast<Found*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  wchar_t name[32] = {};
  GetClassNameW(window, name, 32);
  if (process == found->process && lstrcmpW(name, L"TForm1") == 0 && IsWindowVisible(window)) {
    found->form = window;
    return FALSE;
  }
  return TRUE;
}

// The direct children of form of one class, in the order of Tab.
std::vector<HWND> Children(HWND form, const wchar_t* className) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(form, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t name[32] = {};
    GetClassNameW(child, name, 32);
    if (lstrcmpiW(name, className) == 0) children.push_back(child);
  }
  return children;
}

void Print(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, bytes.data(), size, nullptr, nullptr);
  std::fputs(bytes.c_str(), stdout);
}

int Fail(const char* what) {
  std::fprintf(stderr, "drive_goodsfix: %s\n", what);
  return 1;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 5 && argc != 2)
    return Fail("usage: drive_goodsfix GOODSFIX.EXE [DAMAGED INTACT RESULT]");
  wchar_t desktopName[64];
  wsprintfW(desktopName, L"goodsfix-drive-%lu", GetCurrentProcessId());
  HDESK desktop = CreateDesktopW(desktopName, nullptr, nullptr, 0, GENERIC_ALL, nullptr);
  if (!desktop || !SetThreadDesktop(desktop)) return Fail("no desktop of its own");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.lpDesktop = desktopName;
  PROCESS_INFORMATION process{};
  std::wstring command = L"\"" + std::wstring(argv[1]) + L"\"";
  if (!CreateProcessW(argv[1], command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return Fail("goodsfix.exe did not start");
  Found found{process.dwProcessId};
  for (int waited = 0; !found.form && waited < 180000; waited += 50) {
    Sleep(50);
    EnumDesktopWindows(desktop, FindForm, reinterpret_cast<LPARAM>(&found));
  }
  if (!found.form) return Fail("no window appeared");
  RECT client{};
  GetClientRect(found.form, &client);
  std::printf("client %ldx%ld\n", client.right, client.bottom);
  const std::vector<HWND> fields = Children(found.form, L"Edit");
  std::vector<HWND> buttons = Children(found.form, L"Button");
  if (fields.size() != 3 || buttons.empty()) return Fail("the window's controls are not there");
  goodsfix::testing::ShownBox box;
  if (argc == 5) {
    for (std::size_t i = 0; i < 3; ++i)
      SendMessageW(fields[i], WM_SETTEXT, 0, reinterpret_cast<LPARAM>(argv[2 + i]));
    PostMessageW(buttons[0], BM_CLICK, 0, 0);  // Button1 is first in the order of Tab
    box = goodsfix::testing::AnswerNextBox(0, process.dwProcessId, 120000);
    if (!box.window) return Fail("no box after the click");
    Print(L"box: " + box.text + L"\n");
    Sleep(200);
  }
  PostMessageW(found.form, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 99);
    return Fail("goodsfix.exe did not end after its window was closed");
  }
  DWORD exitCode = 1;
  GetExitCodeProcess(process.hProcess, &exitCode);
  std::printf("exit code %lu\n", exitCode);
  if (client.right != 513 || client.bottom != 372) return Fail("client area is not 513x372");
  if (box.systemBox) return Fail("the box was an error box");
  return exitCode == 0 ? 0 : 1;
}
