// Finding, reading and answering the program's boxes from outside the code
// that opened them: from another thread of the test, or from another
// process (the driver of goodsfix.exe). A box is a visible, enabled
// top-level window with a text control of id 0xFFFF (the system's message
// box and our information dialog); the file dialog is one of class #32770
// with a file-name field.
#pragma once

#include "platform/win32/windows_api.h"

#include <functional>
#include <string>

namespace goodsfix::testing {

struct ShownBox {
  HWND window = nullptr;
  std::wstring caption;
  std::wstring text;
  bool icon = false;       // an icon shown beside the text
  bool systemBox = false;  // the system's message box (the error box)
  SIZE textSize{};         // the text control's size in pixels
};

// The first box among the top-level windows of threadId (0: of processId),
// or a box with window == nullptr.
ShownBox FindBox(DWORD threadId, DWORD processId = 0);
// The open-file dialog among the windows of threadId, or nullptr.
HWND FindFileDialog(DWORD threadId);

// Waits up to timeoutMs for a box, reads it, lets inspect (when given) look
// at it, and presses its OK.
ShownBox AnswerNextBox(DWORD threadId, DWORD processId, int timeoutMs,
                       const std::function<void(HWND)>& inspect = {});

}  // namespace goodsfix::testing
