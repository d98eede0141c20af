/*
 * Shows the program's two modal boxes. ShowMessage builds its own dialog: CreateInformationWindow
 * wraps and measures the text and lays out the controls, then RunInformationLoop handles messages
 * until InformationProc or a key sets the shared state's done flag. ShowErrorBox leaves the dialog
 * to the system's MessageBoxW and only breaks long lines beforehand. Both hold a
 * TaskWindowsDisabled while the box is open, and both measure text in the system's message font.
 */
#include "app/win32/message_boxes.h"

#include "platform/win32/windows_api.h"

#include <algorithm>
#include <vector>

#include "app/rules/message_wrap.h"
#include "app/rules/messages.h"
#include "app/rules/placement.h"
#include "app/win32/application.h"
#include "app/win32/system_text.h"
#include "app/win32/window_font.h"
#include "tables/error.h"

namespace goodsfix::app {

namespace {

const wchar_t kInformationClass[] = L"TMessageForm";
// The information dialog's measures at 96 pixels per inch; they grow with
// the screen's pixels per inch, as the system's message font does.
constexpr int kMargin = 12;
constexpr int kGap = 12;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;

struct BoxMeasures {
  int margin, gap, buttonWidth, buttonHeight;
};

BoxMeasures ScaledMeasures() {
  const int ppi = ScreenPixelsPerInch();
  // MulDiv rounds to the nearest: at 144 pixels per inch a margin of 12 becomes 18, and a button
  // width of 75 (112.5) becomes 113.
  const auto scaled = [ppi](int v) { return MulDiv(v, ppi, kDesignPixelsPerInch); };
  return {scaled(kMargin), scaled(kGap), scaled(kButtonWidth), scaled(kButtonHeight)};
}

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
  // Both are read before anything is disabled, since disabling the window with the focus takes the
  // focus away.
  TaskWindowsDisabled() : active_(GetActiveWindow()), focus_(GetFocus()) {
    EnumThreadWindows(GetCurrentThreadId(), &TaskWindowsDisabled::Disable,
                      reinterpret_cast<LPARAM>(this));
  }
  ~TaskWindowsDisabled() {
    // Enabling comes first, because a disabled window cannot take the focus. A window may have
    // been destroyed while the box's messages ran, hence IsWindow.
    for (HWND window : disabled_)
      if (IsWindow(window)) EnableWindow(window, TRUE);
    if (active_ && IsWindow(active_)) SetActiveWindow(active_);
    if (focus_ && IsWindow(focus_)) SetFocus(focus_);
  }
  TaskWindowsDisabled(const TaskWindowsDisabled&) = delete;
  TaskWindowsDisabled& operator=(const TaskWindowsDisabled&) = delete;

 private:
  static BOOL CALLBACK Disable(HWND window, LPARAM self) {
    // Only windows disabled here are listed, so a box opened over another leaves those the outer
    // one disabled as they are when it closes.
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

// Shared by the dialog's window procedure and its loop. It lives on ShowMessage's stack and must
// outlast the window that holds its address.
struct InformationState {
  bool done = false;
  HFONT font = nullptr;
  std::wstring lines;  // the text as drawn, broken into lines
};

// The text's lines as drawn: inside the text control, which keeps the text
// as given for anyone who reads it.
void DrawLines(const DRAWITEMSTRUCT& item, const InformationState& state) {
  FillRect(item.hDC, &item.rcItem, GetSysColorBrush(COLOR_BTNFACE));
  HGDIOBJ old = SelectObject(item.hDC, state.font);
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, GetSysColor(COLOR_WINDOWTEXT));
  RECT r = item.rcItem;
  // DT_NOPREFIX draws an ampersand in a path as it stands rather than underlining the next letter.
  DrawTextW(item.hDC, state.lines.c_str(), static_cast<int>(state.lines.size()), &r,
            DT_LEFT | DT_TOP | DT_NOPREFIX);
  SelectObject(item.hDC, old);
}

LRESULT CALLBACK InformationProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Null for messages sent while CreateWindowExW runs, as the pointer is stored only after it
  // returns; the cases below test for it.
  auto* state = reinterpret_cast<InformationState*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK && state) state->done = true;
      return 0;
    case WM_CLOSE:
      // Only marks the dialog as done; the default handling would destroy the window inside the
      // loop.
      if (state) state->done = true;
      return 0;
    case WM_DRAWITEM: {
      const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (!state || item->CtlID != static_cast<UINT>(kBoxTextId)) break;
      DrawLines(*item, *state);
      return TRUE;
    }
    case WM_CTLCOLORSTATIC:
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void RegisterInformationClass() {
  static bool registered = false;
  // A class name can be registered once per process, so later boxes reuse it.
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

// The caller owns the new font and must delete it.
HFONT MessageFont() {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
  return CreateFontIndirectW(&metrics.lfMessageFont);
}

// text broken into lines no wider than limit by the boxes' shared rule (at
// blanks, a long path after its folder separators), joined by CR LF; and
// the size those lines take.
std::wstring WrappedLines(HFONT font, const std::wstring& text, int limit, SIZE& size) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  const auto width = [dc](const std::string& piece) {
    const std::wstring wide = FromUtf8(piece);
    SIZE extent{};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
    return static_cast<int>(extent.cx);
  };
  std::wstring lines;
  bool first = true;
  for (const std::string& line : WrapMessage(ToUtf8(text), limit, width)) {
    if (!first) lines += L"\r\n";
    lines += FromUtf8(line);
    first = false;
  }
  RECT r{0, 0, 0, 0};
  // DT_CALCRECT draws nothing and grows r to the text's size. DT_NOPREFIX matches DrawLines, so
  // the control made from this size holds the drawn lines.
  DrawTextW(dc, lines.c_str(), static_cast<int>(lines.size()), &r, DT_CALCRECT | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  size = {r.right, r.bottom};
  return lines;
}

// The error box's text with line breaks where a line would be wider than
// half the work area the box opens on (the active window's): the system's
// box breaks lines at blanks only, and grows wider than the screen for a
// long path. Lines that fit are left as they are.
std::wstring ErrorBoxText(const std::wstring& text) {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  // With no active window the primary monitor is taken. On a work area 1920 wide the limit is 960.
  GetMonitorInfoW(MonitorFromWindow(GetActiveWindow(), MONITOR_DEFAULTTOPRIMARY), &monitor);
  const int limit = (monitor.rcWork.right - monitor.rcWork.left) / 2;
  const HFONT font = MessageFont();
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  const auto width = [dc](const std::string& piece) {
    const std::wstring wide = FromUtf8(piece);
    SIZE extent{};
    GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
    return static_cast<int>(extent.cx);
  };
  const std::wstring wrapped = FromUtf8(WrapMessageText(ToUtf8(text), limit, width, "\r\n"));
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // Deleted only after the old font is back in the DC, as a font must not be deleted while
  // selected.
  DeleteObject(font);
  return wrapped;
}

// state.font must be set before the call, because the text is measured first and the sizes below
// follow from it. The window comes back hidden, for ShowMessage to show.
HWND CreateInformationWindow(const std::wstring& text, bool warning, InformationState& state) {
  RegisterInformationClass();
  SIZE textSize{};
  state.lines = WrappedLines(state.font, text, GetSystemMetrics(SM_CXSCREEN) / 2, textSize);
  const BoxMeasures m = ScaledMeasures();
  const int iconSide = warning ? GetSystemMetrics(SM_CXICON) : 0;
  // At 96 pixels per inch with a 32 pixel icon the text starts at 12 + 32 + 12 = 56; without the
  // icon, at 12.
  const int textLeft = m.margin + (warning ? iconSide + m.gap : 0);
  const int bodyHeight = std::max<int>(textSize.cy, iconSide);
  // The second term keeps room for the button under a short text: at least 75 + 12 + 12 = 99 at 96
  // pixels per inch.
  const int clientWidth =
      std::max<int>(textLeft + textSize.cx, m.buttonWidth + m.margin) + m.margin;
  const int clientHeight = m.margin + bodyHeight + m.gap + m.buttonHeight + m.margin;
  const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
  const DWORD exStyle = WS_EX_DLGMODALFRAME;
  RECT frame{0, 0, clientWidth, clientHeight};
  // Grows the client size by caption and frame. Left and top may turn negative, so width and
  // height come from differences.
  AdjustWindowRectEx(&frame, style, FALSE, exStyle);
  const int width = frame.right - frame.left;
  const int height = frame.bottom - frame.top;
  const int left = CentredOrigin(GetSystemMetrics(SM_CXSCREEN), width);
  const int top = CentredOrigin(GetSystemMetrics(SM_CYSCREEN), height);
  HINSTANCE instance = GetModuleHandleW(nullptr);
  HWND window = CreateWindowExW(exStyle, kInformationClass, Title().c_str(), style, left, top,
                                width, height, Owner(), nullptr, instance, nullptr);
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&state));
  if (warning) {
    HWND icon = CreateWindowExW(0, L"STATIC", nullptr, WS_CHILD | WS_VISIBLE | SS_ICON, m.margin,
                                m.margin, iconSide, iconSide, window, nullptr, instance, nullptr);
    SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, IDI_WARNING)), 0);
  }
  HWND label = CreateWindowExW(0, L"STATIC", text.c_str(), WS_CHILD | WS_VISIBLE | SS_OWNERDRAW,
                               textLeft, m.margin, textSize.cx, textSize.cy, window,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(kBoxTextId)), instance,
                               nullptr);
  const std::wstring ok = FromUtf8(kOkButton);
  HWND button = CreateWindowExW(0, L"BUTTON", ok.c_str(),
                                WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                                (clientWidth - m.buttonWidth) / 2, m.margin + bodyHeight + m.gap,
                                m.buttonWidth, m.buttonHeight, window,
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
      // GetMessageW has taken the quit message off the queue, so it is posted again, with its exit
      // code, for Application::run to end as well.
      if (got == 0) PostQuitMessage(static_cast<int>(message.wParam));
      break;
    }
    // ShowMessage gives the OK button the focus, so keys come to it rather than to the dialog;
    // IsChild covers that.
    const bool ours = message.hwnd == window || IsChild(window, message.hwnd);
    if (ours && message.message == WM_KEYDOWN &&
        (message.wParam == VK_RETURN || message.wParam == VK_ESCAPE)) {
      state.done = true;
      continue;
    }
    // Dialog keys such as Tab are dealt with here; messages for other windows go past it to the
    // dispatch.
    if (ours && IsDialogMessageW(window, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

}  // namespace

void ShowMessage(const std::string& text, bool warning) {
  InformationState state;
  state.font = MessageFont();
  {
    // Made before the dialog, so that the dialog is not among the windows it disables.
    TaskWindowsDisabled disabled;
    HWND window = CreateInformationWindow(FromAnsi(text), warning, state);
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
  // Deleted last, when the window and the controls using the font are gone.
  DeleteObject(state.font);
}

void ShowErrorBox(const std::string& message) {
  // WithFullStop runs first, so that an added stop is measured with the line it ends.
  const std::wstring text = ErrorBoxText(FromAnsi(WithFullStop(message)));
  TaskWindowsDisabled disabled;
  MessageBoxW(Owner(), text.c_str(), Title().c_str(), MB_OK | MB_ICONERROR);
}

}  // namespace goodsfix::app
