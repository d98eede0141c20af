/*
 * Drives windows on the calling thread by posting input to its queue and draining that queue
 * through the application's processMessage, then reads back text, places and pixels. A box or file
 * dialog blocks the calling thread inside action, so a helper thread finds and answers it, and is
 * joined before its results are read. The drawing checks render a control into a memory bitmap and
 * read that pixel by pixel. SetTestDesktop has to run first when the windows live on another
 * desktop, since the helpers take their desktop from it.
 */
#include "tests/win32/window_support.h"

#include <vector>

#include "app/win32/application.h"

namespace goodsfix::testing {

namespace {
// Null leaves a helper thread on the desktop it gets by default.
HDESK g_desktop = nullptr;
}

void SetTestDesktop(HDESK desktop) { g_desktop = desktop; }

void Pump() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // A quit message must not end the pumping, since later tests go on using this thread's queue.
    if (message.message == WM_QUIT) continue;
    app::Application::current()->processMessage(message);
  }
}

void PressKey(UINT key, bool shift) {
  BYTE state[256] = {};
  GetKeyboardState(state);
  // Posted key messages leave the thread's key state as it was, so Shift is set here through the
  // high bit, 0x80, for code that asks GetKeyState.
  state[VK_SHIFT] = shift ? 0x80 : 0;
  SetKeyboardState(state);
  HWND focus = GetFocus();
  PostMessageW(focus, WM_KEYDOWN, key, 1);
  Pump();
  // The focus is read again because the key-down may have moved it, as Tab does. The top two bits
  // of the last argument mark a key that was down and is now released.
  PostMessageW(GetFocus(), WM_KEYUP, key, 0xC0000001);
  Pump();
  state[VK_SHIFT] = 0;
  SetKeyboardState(state);
}

void Type(const std::wstring& text) {
  for (wchar_t c : text) {
    PostMessageW(GetFocus(), WM_CHAR, c, 1);
    Pump();
  }
}

ShownBox WithBoxAnswered(const std::function<void()>& action,
                         const std::function<void(HWND)>& inspect) {
  const DWORD ui = GetCurrentThreadId();
  ShownBox shown;
  std::thread helper([&shown, &inspect, ui] {
    if (g_desktop) SetThreadDesktop(g_desktop);
    shown = AnswerNextBox(ui, 0, 30000, inspect);
  });
  action();
  // The helper writes shown, so it may be read only after the join.
  helper.join();
  Pump();
  return shown;
}

bool WithFileChosen(const std::function<void()>& action, const std::wstring& path) {
  const DWORD ui = GetCurrentThreadId();
  bool found = false;
  std::thread helper([&found, &path, ui] {
    if (g_desktop) SetThreadDesktop(g_desktop);
    for (int waited = 0; waited < 30000 && !found; waited += 20) {
      if (HWND dialog = FindFileDialog(ui)) {
        found = true;
        Sleep(200);  // the dialog fills its fields once shown
        SetDlgItemTextW(dialog, 0x47C, path.c_str());
        PostMessageW(dialog, WM_COMMAND, IDOK, 0);
      }
      Sleep(20);
    }
  });
  action();
  helper.join();
  Pump();
  return found;
}

bool DrawsColour(HWND control, COLORREF colour) {
  RECT r{};
  GetClientRect(control, &r);
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right, r.bottom);
  HGDIOBJ old = SelectObject(dc, bitmap);
  SendMessageW(control, WM_PRINT, reinterpret_cast<WPARAM>(dc),
               PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
  bool found = false;
  for (int y = 0; y < r.bottom && !found; ++y)
    for (int x = 0; x < r.right && !found; ++x) found = GetPixel(dc, x, y) == colour;
  // GDI does not delete a bitmap that is still selected into a DC, so the old one goes back first.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return found;
}

namespace {

// A bitmap of the control's client size selected into a memory DC; fill
// draws into it, then its pixels are read.
Picture Capture(HWND control, const std::function<void(HDC, int, int)>& fill) {
  RECT r{};
  GetClientRect(control, &r);
  Picture picture;
  if (r.right <= 0 || r.bottom <= 0) return picture;
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, r.right, r.bottom);
  HGDIOBJ old = SelectObject(dc, bitmap);
  fill(dc, r.right, r.bottom);
  picture.width = r.right;
  picture.height = r.bottom;
  // Pixel (x, y) lands at index y * width + x, which Difference undoes.
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x) picture.pixels.push_back(GetPixel(dc, x, y));
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return picture;
}

}  // namespace

Picture ScreenPicture(HWND control) {
  return Capture(control, [control](HDC dc, int width, int height) {
    HDC window = GetDC(control);
    BitBlt(dc, 0, 0, width, height, window, 0, 0, SRCCOPY);
    ReleaseDC(control, window);
  });
}

Picture PrintedPicture(HWND control) {
  return Capture(control, [control](HDC dc, int, int) {
    SendMessageW(control, WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_ERASEBKGND);
  });
}

std::string Difference(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height) return "size";
  std::string where;
  int shown = 0;
  for (std::size_t i = 0; i < a.pixels.size() && shown < 5; ++i) {
    if (a.pixels[i] == b.pixels[i]) continue;
    // In a picture 10 pixels wide, index 23 is x = 3, y = 2.
    const auto x = static_cast<int>(i % static_cast<std::size_t>(a.width));
    const auto y = static_cast<int>(i / static_cast<std::size_t>(a.width));
    where += (shown++ ? " " : "") + std::to_string(x) + "," + std::to_string(y);
  }
  return where;
}

std::wstring WindowText(HWND window) {
  // The extra character is room for the terminating null; the resize to the copied length drops it
  // again.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(),
                                                      static_cast<int>(text.size()))));
  return text;
}

RECT ClientRectIn(HWND child, HWND parent) {
  RECT r{};
  GetWindowRect(child, &r);
  // A RECT is passed as two points, its top left and bottom right corners, and both move from
  // screen to parent coordinates.
  MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

}  // namespace goodsfix::testing
