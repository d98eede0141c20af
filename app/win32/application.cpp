/*
 * Runs the program's message loop and its zero-size application window. run() fetches messages,
 * and processMessage() offers each to preTranslate() first, translating and dispatching it only
 * when that declines. WindowProc receives no object, so it finds the application through
 * g_current, which the constructor sets. The keyboard rules and the forwarding of activation and
 * closing take effect only once setMainWindow() has given main_ a window.
 */
#include "app/win32/application.h"

#include "app/rules/messages.h"
#include "app/rules/program_names.h"
#include "app/win32/message_boxes.h"

namespace goodsfix::app {

namespace {

const wchar_t kApplicationClass[] = L"TApplication";
Application* g_current = nullptr;

bool IsPushButton(HWND window) {
  // A longer class name is cut to 15 characters, and no focus leaves the buffer empty; neither
  // matches.
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  return lstrcmpiW(name, L"Button") == 0;
}

}  // namespace

std::wstring ApplicationTitleOfThisProgram() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A result equal to the size means the path was cut, so the buffer doubles, 260 to 520 and on,
    // until the path fits with its NUL. A failed call returns 0 and gives an empty title.
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  const auto lower = [](const std::u16string& text) {
    std::wstring wide(text.begin(), text.end());
    if (!wide.empty()) CharLowerBuffW(wide.data(), static_cast<DWORD>(wide.size()));
    return std::u16string(wide.begin(), wide.end());
  };
  const std::u16string title =
      ApplicationTitleFromPath(std::u16string(path.begin(), path.end()), lower);
  return std::wstring(title.begin(), title.end());
}

Application::Application(HINSTANCE instance)
    : instance_(instance), title_(ApplicationTitleOfThisProgram()) {
  icon_ = LoadIconW(instance, MAKEINTRESOURCEW(1));
  if (!icon_) icon_ = LoadIconW(nullptr, IDI_APPLICATION);
  WNDCLASSEXW cls{};
  cls.cbSize = sizeof cls;
  cls.lpfnWndProc = &Application::WindowProc;
  cls.hInstance = instance;
  cls.hIcon = icon_;
  cls.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  cls.lpszClassName = kApplicationClass;
  RegisterClassExW(&cls);
  // A window of no size in the middle of the screen: the program's taskbar
  // entry, with the title and the icon, and the owner of every window.
  handle_ = CreateWindowExW(0, kApplicationClass, title_.c_str(),
                            WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                            GetSystemMetrics(SM_CXSCREEN) / 2, GetSystemMetrics(SM_CYSCREEN) / 2,
                            0, 0, nullptr, nullptr, instance, nullptr);
  SendMessageW(handle_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon_));
  SendMessageW(handle_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon_));
  // Set last: messages sent during CreateWindowExW find g_current null, which WindowProc allows
  // for.
  g_current = this;
}

Application::~Application() {
  if (handle_) DestroyWindow(handle_);
  if (g_current == this) g_current = nullptr;
}

Application* Application::current() { return g_current; }

void Application::showTaskbarEntry() {
  SetWindowPos(handle_, nullptr, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void Application::minimize() { ShowWindow(handle_, SW_MINIMIZE); }

void Application::run() {
  // GetMessageW gives 0 for WM_QUIT and -1 for an error; either ends the loop.
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) processMessage(message);
}

void Application::processMessage(MSG& message) {
  if (preTranslate(message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

// The main window's keyboard: Enter clicks the focused button and does
// nothing in a path field, Escape does nothing, Tab and Shift+Tab move the
// focus in tab order (entering a field selects its text).
bool Application::preTranslate(const MSG& message) {
  if (!main_ || !IsWindow(main_) || !message.hwnd) return false;
  if (message.message < WM_KEYFIRST || message.message > WM_KEYLAST) return false;
  // GA_ROOT follows parents, not owners, so keys for a dialog the program owns keep their usual
  // meaning.
  if (GetAncestor(message.hwnd, GA_ROOT) != main_) return false;
  const WPARAM key = message.wParam;
  if (message.message == WM_KEYDOWN && key == VK_RETURN) {
    // The click's handler runs to its end inside this call. Consuming the key also keeps
    // TranslateMessage from making a character of it.
    if (IsPushButton(GetFocus())) SendMessageW(GetFocus(), BM_CLICK, 0, 0);
    return true;
  }
  if (message.message == WM_KEYDOWN && key == VK_ESCAPE) return true;
  if (message.message == WM_CHAR && (key == L'\r' || key == L'\n' || key == 0x1B)) return true;
  return IsDialogMessageW(main_, const_cast<MSG*>(&message)) != FALSE;
}

LRESULT CALLBACK Application::WindowProc(HWND window, UINT message, WPARAM wParam,
                                         LPARAM lParam) {
  Application* app = g_current;
  switch (message) {
    case WM_ACTIVATE:
      // The taskbar entry activates the window the user works in.
      if (LOWORD(wParam) != WA_INACTIVE && app && app->main_ && IsWindowEnabled(window)) {
        // GetLastActivePopup returns the window itself when no owned one was active, hence the
        // test against it.
        HWND popup = GetLastActivePopup(window);
        if (popup && popup != window && IsWindowVisible(popup)) SetActiveWindow(popup);
        return 0;
      }
      break;
    case WM_CLOSE:
      // The request goes on to the main window as a post, so this call returns first; the
      // application window itself stays until the destructor.
      if (app && app->main_) PostMessageW(app->main_, WM_CLOSE, 0, 0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void RunGuarded(const std::function<void()>& handler) {
  app::RunGuarded(handler, [](const std::string& message) { ShowErrorBox(message); });
}

}  // namespace goodsfix::app
