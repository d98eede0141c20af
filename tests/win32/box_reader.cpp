/*
 * Enumerates top-level windows with Visit, which stops at the first match and hands it back
 * through a Search on the caller's stack. FindBox then reads that window's controls, and
 * AnswerNextBox polls FindBox until a box turns up or the time is used.
 */
#include "tests/win32/box_reader.h"

namespace goodsfix::testing {

namespace {

constexpr int kBoxTextId = 0xFFFF;
constexpr int kFileNameField = 0x47C;

// The zeroed buffer makes a window that doesn't answer within 5 seconds read as empty text. Longer
// texts are cut at 4095 characters.
std::wstring TextOf(HWND window) {
  wchar_t buffer[4096] = {};
  // WM_GETTEXT reaches windows of other threads and processes alike.
  SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(buffer), SMTO_BLOCK,
                      5000, nullptr);
  return buffer;
}

struct Search {
  DWORD processId;
  HWND found = nullptr;
  bool fileDialog = false;
};

BOOL CALLBACK Visit(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  // A processId of 0 accepts windows of any process.
  if (search->processId && process != search->processId) return TRUE;
  // Skips, among others, an owner window disabled while a modal box is open over it.
  if (!IsWindowVisible(window) || !IsWindowEnabled(window)) return TRUE;
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  const bool dialog = lstrcmpW(name, L"#32770") == 0;
  if (search->fileDialog ? (dialog && GetDlgItem(window, kFileNameField))
                         : GetDlgItem(window, kBoxTextId) != nullptr) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

// A nonzero threadId limits the enumeration, and a nonzero processId still filters what it yields.
HWND Find(DWORD threadId, DWORD processId, bool fileDialog) {
  Search search{processId};
  search.fileDialog = fileDialog;
  if (threadId)
    EnumThreadWindows(threadId, Visit, reinterpret_cast<LPARAM>(&search));
  else
    EnumWindows(Visit, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

ShownBox FindBox(DWORD threadId, DWORD processId) {
  ShownBox box;
  box.window = Find(threadId, processId, false);
  if (!box.window) return box;
  box.caption = TextOf(box.window);
  wchar_t name[64] = {};
  GetClassNameW(box.window, name, 64);
  box.systemBox = lstrcmpW(name, L"#32770") == 0;
  HWND text = GetDlgItem(box.window, kBoxTextId);
  box.text = TextOf(text);
  RECT r{};
  GetClientRect(text, &r);
  // A client rectangle starts at 0,0, so right and bottom are the width and height.
  box.textSize = {r.right, r.bottom};
  // Both boxes show their icon in a static control of the icon kind (Wine
  // keeps an empty one in a system box without icon).
  for (HWND child = GetWindow(box.window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const LONG style = GetWindowLongW(child, GWL_STYLE);
    if ((style & SS_TYPEMASK) == SS_ICON && SendMessageW(child, STM_GETICON, 0, 0) != 0)
      box.icon = true;
  }
  return box;
}

HWND FindFileDialog(DWORD threadId) { return Find(threadId, 0, true); }

ShownBox AnswerNextBox(DWORD threadId, DWORD processId, int timeoutMs,
                       const std::function<void(HWND)>& inspect) {
  // Looks once even with a timeout of 0; 100 gives six looks, at 0, 20 and so on to 100. Only the
  // sleeps are counted, so slow reads lengthen the wait.
  for (int waited = 0; waited <= timeoutMs; waited += 20) {
    ShownBox box = FindBox(threadId, processId);
    if (box.window) {
      if (inspect) inspect(box.window);
      // Posted after inspect returns, so inspect sees the box before OK is pressed. The call
      // doesn't wait for the box to close.
      PostMessageW(box.window, WM_COMMAND, IDOK, 0);
      return box;
    }
    Sleep(20);
  }
  return {};
}

}  // namespace goodsfix::testing
