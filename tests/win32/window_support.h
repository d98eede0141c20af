// Driving the real Win32 window inside the test process: messages go
// through the application's own loop step, so the window's keyboard
// handling is exercised; boxes are answered from a helper thread.
#pragma once

#include "platform/win32/windows_api.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/win32/box_reader.h"

namespace goodsfix::testing {

void SetTestDesktop(HDESK desktop);

// Handles every message waiting for this thread, as the message loop does.
void Pump();
// A key pressed and released on the focused control (shift held or not).
void PressKey(UINT key, bool shift = false);
// Characters typed into the focused control.
void Type(const std::wstring& text);

// Runs action (which opens a box and waits for it) while a helper thread
// answers the first box and returns what it showed; inspect, when given,
// looks at the box on the helper thread before it is answered.
ShownBox WithBoxAnswered(const std::function<void()>& action,
                         const std::function<void(HWND)>& inspect = {});

// Runs action (which opens the open-file dialog) while a helper thread types
// path into the dialog's file-name field and confirms it. Returns whether a
// dialog was found.
bool WithFileChosen(const std::function<void()>& action, const std::wstring& path);

// The colours a control draws itself with: whether any pixel is (r, g, b).
bool DrawsColour(HWND control, COLORREF colour);

// A control's client pixels, row by row.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels;
  bool operator==(const Picture&) const = default;
};
// As they are in the window now: what was drawn last in the control's place
// (read back from the window's surface).
Picture ScreenPicture(HWND control);
// As the control draws itself afresh (WM_PRINT into a bitmap).
Picture PrintedPicture(HWND control);
// Where two pictures of one size differ: "x,y" of the first few pixels, or
// "size" when their sizes differ; empty when they are the same.
std::string Difference(const Picture& a, const Picture& b);

std::wstring WindowText(HWND window);
// The rectangle of a child window in its parent's client pixels.
RECT ClientRectIn(HWND child, HWND parent);

}  // namespace goodsfix::testing
