// drive_goodsfix GOODSFIX.EXE [DAMAGED INTACT RESULT]
// Starts the unchanged goodsfix.exe on a desktop of its own, checks its
// window's client size, types the three paths into the fields, clicks
// "Восстановить", prints the box that answers (UTF-8), presses its OK and
// closes the window. Exits 0 when the box was no error box and goodsfix.exe
// ended with exit code 0. Without the paths it only starts and closes it.
//
// drive_goodsfix --steps GOODSFIX.EXE
// For pictures of the window (tools/screenshot.sh): starts goodsfix.exe on
// the desktop the user sees, prints "frame LEFT TOP RIGHT BOTTOM" (the
// window's frame on the screen), then "step start"; then for each path
// field, in tab order, it moves the focus there with Tab ("step
// focus-NAME") and types at the end of its text ("step typed-NAME"). After
// each "step" line it waits for a line on its standard input (the picture
// taken). Then it closes the window.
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

// Waits until goodsfix.exe's window is there.
HWND WaitForForm(DWORD process, HDESK desktop) {
  Found found{process};
  for (int waited = 0; !found.form && waited < 180000; waited += 50) {
    Sleep(50);
    if (desktop)
      EnumDesktopWindows(desktop, FindForm, reinterpret_cast<LPARAM>(&found));
    else
      EnumWindows(FindForm, reinterpret_cast<LPARAM>(&found));
  }
  return found.form;
}

// Posts a key to the control that has the focus in thread as a user's key
// would arrive there, and gives the program time to handle and draw it.
void PostKey(DWORD thread, UINT message, WPARAM key) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (!GetGUIThreadInfo(thread, &info) || !info.hwndFocus) return;
  PostMessageW(info.hwndFocus, message, key, message == WM_KEYUP ? 0xC0000001 : 1);
  Sleep(100);
}

// Says which step is shown and waits for the picture to be taken.
void Step(const char* name) {
  std::printf("step %s\n", name);
  std::fflush(stdout);
  char line[64];
  if (!std::fgets(line, sizeof line, stdin)) Sleep(1000);
}

int DriveSteps(const wchar_t* program) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::wstring command = L"\"" + std::wstring(program) + L"\"";
  if (!CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process))
    return Fail("goodsfix.exe did not start");
  HWND form = WaitForForm(process.dwProcessId, nullptr);
  if (!form) return Fail("no window appeared");
  Sleep(1500);  // drawn, and the warning's first half-second passed
  RECT frame{};
  GetWindowRect(form, &frame);
  std::printf("frame %ld %ld %ld %ld\n", frame.left, frame.top, frame.right, frame.bottom);
  Step("start");
  const char* names[] = {"FilenameEdit1", "FilenameEdit4", "FilenameEdit5"};
  const std::wstring typed = L"\\\u041A\u043E\u043F\u0438\u044F";  // "\Копия"
  for (const char* name : names) {
    PostKey(process.dwThreadId, WM_KEYDOWN, VK_TAB);
    PostKey(process.dwThreadId, WM_KEYUP, VK_TAB);
    Sleep(400);
    Step((std::string("focus-") + name).c_str());
    PostKey(process.dwThreadId, WM_KEYDOWN, VK_END);
    PostKey(process.dwThreadId, WM_KEYUP, VK_END);
    for (wchar_t c : typed) PostKey(process.dwThreadId, WM_CHAR, c);
    Sleep(400);
    Step((std::string("typed-") + name).c_str());
  }
  PostMessageW(form, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
    TerminateProcess(process.hProcess, 99);
    return Fail("goodsfix.exe did not end after its window was closed");
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 3 && lstrcmpW(argv[1], L"--steps") == 0) return DriveSteps(argv[2]);
  if (argc != 5 && argc != 2)
    return Fail("usage: drive_goodsfix GOODSFIX.EXE [DAMAGED INTACT RESULT] | --steps GOODSFIX.EXE");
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
  found.form = WaitForForm(process.dwProcessId, desktop);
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
