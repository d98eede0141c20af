#include "app/win32/message_boxes.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "app/rules/error_text.h"
#include "app/rules/messages.h"
#include "app/win32/application.h"
#include "app/win32/system_text.h"

namespace goodsfix::app {

namespace {

const wchar_t kInformationClass[] = L"TMessageForm";
constexpr int kMargin = 12;
constexpr int kGap = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;

HWND Owner() {
  Application* app = Application::current();
  return app ? app->handle() : nullptr;
}

std::wstring Title() {
  Application* app = Application::current();
  return app ? app->title() : std::wstring();
}

// While a box is open every other window of the program is disabled; then
// they are enabled again and activation and focus go back.
class TaskWindowsDisabled {
 public:
  TaskWindowsDisabled() : active_(GetActiveWindow()), focus_(GetFocus()) {
    EnumThreadWindows(GetCurrentThreadId(), &TaskWindowsDisabled::Disable,
                      reinterpret_cast<LPARAM>(this));
  }
  ~TaskWindowsDisabled() {
    for (HWND window : disabled_)
      if (IsWindow(window)) EnableWindow(window, TRUE);
    if (active_ && IsWindow(active_)) SetActiveWindow(active_);
    if (focus_ && IsWindow(focus_)) SetFocus(focus_);
  }
  TaskWindowsDisabled(const TaskWindowsDisabled&) = delete;
  TaskWindowsDisabled& operator=(const TaskWindowsDisabled&) = delete;

 private:
  static BOOL CALLBACK Disable(HWND window, LPARAM self) {
    if (IsWindowVisible(window) && IsWindowEnabled(window)) {
      EnableWindow(window, FALSE);
      reinterpret_cast<TaskWindowsDisabled*>(self)->disabled_.push_back(window);
    }
    return TRUE;
  }

  HWND active_;
  HWND focus_;
  std::vector<HWND> disabled_;
};

struct InformationState {
  bool done = false;
  HFONT font = nullptr;
};

LRESULT CALLBACK InformationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<InformationState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK && state) state->done = true;
      return 0;
    case WM_CLOSE:
      if (state) state->done = true;
      return 0;
    case WM_CTLCOLORSTATIC:
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

void RegisterInformationClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = InformationProc;
  cls.hInstance = GetModuleHandleW(nullptr);
  cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  cls.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  cls.lpszClassName = kInformationClass;
  RegisterClassExW(&cls);
  registered = true;
}

HFONT MessageFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  return CreateFontIndirectW(&metrics.lfMessageFont);
}

// The text's size once word-wrapped no wider than limit.
SIZE WrappedSize(HFONT font, const std::wstring& text, int limit) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  RECT r{0, 0, limit, 0};
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r,
            DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | DT_EXPANDTABS);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return {std::min<LONG>(r.right, limit), r.bottom};
}

HWND CreateInformationWindow(const std::wstring& text, InformationState& state) {
  RegisterInformationClass();
  const SIZE textSize = WrappedSize(state.font, text, GetSystemMetrics(SM_CXSCREEN) / 2);
  const int clientWidth = std::max<int>(textSize.cx, kButtonWidth) + 2 * kMargin;
  const int clientHeight = kMargin + textSize.cy + kGap + kButtonHeight + kMargin;
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  const DWORD exStyle = WS_EX_DLGMODALFRAME;
  RECT frame{0, 0, clientWidth, clientHeight};
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  const int left = std::max(0, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
  const int top = std::max(0, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  HWND window = CreateWindowExW(exStyle, kInformationClass, Title().c_str(), style, left, top,
                                width, height, Owner(), nullptr, instance, nullptr);
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
  HWND label = CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX,
                               kMargin, kMargin, textSize.cx, textSize.cy, window,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBoxTextId)), instance,
                               nullptr);
  const std::wstring ok = FromUtf8(kOkButton);
  HWND button = CreateWindowExW(0, L"BUTTON", ok.c_str(),
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                                (clientWidth - kButtonWidth) / 2, kMargin + textSize.cy + kGap,
                                kButtonWidth, kButtonHeight, window,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDOK)), instance, nullptr);
  for (HWND control : {label, button})
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(state.font), FALSE);
  return window;
}

// The dialog's own loop: Enter and Escape dismiss it; the thread's other
// messages (timer ticks, repaints) flow on.
void RunInformationLoop(HWND window, InformationState& state) {
  MSG message;
  while (!state.done && IsWindow(window)) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    const bool ours = message.hwnd == window || IsChild(window, message.hwnd);
    if (ours && message.message == WM_KEYDOWN &&
        (message.wParam == VK_RETURN || message.wParam == VK_ESCAPE)) {
      state.done = true;
      continue;
    }
    if (ours && IsDialogMessageW(window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

void ShowMessage(const std::string& text) {
  InformationState state;
  state.font = MessageFont();
  {
    TaskWindowsDisabled disabled;
    HWND window = CreateInformationWindow(FromAnsi(text), state);
    ShowWindow(window, SW_SHOW);
    SetForegroundWindow(window);
    SetFocus(GetDlgItem(window, IDOK));
    RunInformationLoop(window, state);
    // The owner gets its activation back before the dialog goes.
    if (IsWindow(window)) {
      ShowWindow(window, SW_HIDE);
      DestroyWindow(window);
    }
  }
  DeleteObject(state.font);
}

void ShowErrorBox(const std::string& message) {
  const std::wstring text = FromAnsi(WithFullStop(message));
  TaskWindowsDisabled disabled;
  MessageBoxW(Owner(), text.c_str(), Title().c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace goodsfix::app
