/*
 * Makes an edit control with a button inside it behave as one path field. The button is a child of
 * the edit, so its clicks and drawing requests reach EditProc, the edit's subclass procedure,
 * which passes them to browse() and drawButton(). The value is not stored: reading derives it from
 * the edit's text, while memory_ carries folder and name from one dialog to the next. create()
 * comes before the other calls, and the object must outlive the edit, which holds its address.
 */
#include "app/win32/filename_edit.h"

#include <commctrl.h>
#include <commdlg.h>

#include <vector>

#include "app/rules/file_name.h"
#include "app/rules/layout.h"
#include "app/rules/pictures.h"
#include "app/win32/application.h"
#include "app/win32/system_text.h"
#include "platform/files.h"

namespace goodsfix::app {

namespace {

constexpr UINT_PTR kSubclassId = 1;
constexpr int kButtonId = 1;

bool FileExists(const std::string& path) { return platform::FileExists(path); }

// COLORREF keeps red in its low byte, the reverse of the argument's order: 0x112233 becomes
// 0x00332211.
COLORREF ToColorRef(unsigned rgb) {
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// The system's pop-ups for missing disks stay away while the dialog is open.
class CriticalErrorsSuppressed {
 public:
  CriticalErrorsSuppressed() : old_(SetErrorMode(SEM_FAILCRITICALERRORS)) {}
  // Puts back the mode found, not zero, since the error mode belongs to the whole process.
  ~CriticalErrorsSuppressed() { SetErrorMode(old_); }
  CriticalErrorsSuppressed(const CriticalErrorsSuppressed&) = delete;
  CriticalErrorsSuppressed& operator=(const CriticalErrorsSuppressed&) = delete;

 private:
  UINT old_;
};

// "Все файлы (*.*)", "*.*", each ended by a NUL, then one more NUL.
std::wstring FilterString() {
  std::wstring filter = FromUtf8(kBrowseFilterName);
  filter.push_back(L'\0');
  filter += FromUtf8(kBrowseFilterPattern);
  // Pushed singly because appending a literal stops at its first NUL; the last NUL of the list is
  // the one c_str() supplies.
  filter.push_back(L'\0');
  return filter;
}

}  // namespace

void TFilenameEdit::create(HWND parent, int id, const RECT& rect, int buttonWidth,
                           const std::wstring& text) {
  HINSTANCE instance = GetModuleHandleW(nullptr);
  buttonWidth_ = buttonWidth;
  edit_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", text.c_str(),
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_CLIPCHILDREN | ES_AUTOHSCROLL,
                          rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                          parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance,
                          nullptr);
  SendMessageW(edit_, EM_SETLIMITTEXT, 0, 0);  // no limit of its own
  button_ = CreateWindowExW(0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, 0, 0, 0, 0,
                            edit_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kButtonId)),
                            instance, nullptr);
  SetWindowSubclass(edit_, &TFilenameEdit::EditProc, kSubclassId,
                    reinterpret_cast<DWORD_PTR>(this));
  // The edit was sized before the subclass was installed, so the WM_SIZE case could not place the
  // button.
  layoutButton();
}

void TFilenameEdit::layoutButton() {
  RECT client{};
  GetClientRect(edit_, &client);
  // In a client area 200 wide, a 20 pixel button starts at 180. The right margin of the same width
  // keeps typed text from running beneath it.
  MoveWindow(button_, client.right - buttonWidth_, 0, buttonWidth_, client.bottom, TRUE);
  SendMessageW(edit_, EM_SETMARGINS, EC_RIGHTMARGIN, MAKELPARAM(0, buttonWidth_));
}

std::wstring TFilenameEdit::text() const {
  const int length = GetWindowTextLengthW(edit_);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(edit_, text.data(), length + 1);
  // One character was added for the NUL that GetWindowTextW writes; its result leaves the NUL out,
  // so the resize drops it.
  text.resize(static_cast<std::size_t>(copied));
  return text;
}

std::string TFilenameEdit::fileName() const {
  return FileNameValue(ToAnsiPath(text()), FileExists);
}

std::string TFilenameEdit::operationFileName() const {
  return OperationFileName(ToAnsiPath(text()), FileExists);
}

void TFilenameEdit::setFileName(const std::string& v) {
  // The rule runs before SetWindowTextW, so a refused name throws while the old text still stands.
  SetWindowTextW(edit_, FromAnsi(TextForProgramValue(v, FileExists)).c_str());
}

void TFilenameEdit::browse() {
  // Reading the value may throw; at this point no window is disabled yet.
  PrepareBrowse(fileName(), platform::IsDirectory, memory_);
  std::vector<wchar_t> file(32768, L'\0');
  const std::wstring preset = FromAnsi(memory_.fileName);
  // At most 32767 characters go in, and copy() writes no NUL, so the zero-filled last element ends
  // the string.
  preset.copy(file.data(), std::min(preset.size(), file.size() - 1));
  const std::wstring folder = FromAnsi(memory_.folder);
  const std::wstring title = FromUtf8(kBrowseTitle);
  const std::wstring filter = FilterString();
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  Application* app = Application::current();
  dialog.hwndOwner = app ? app->handle() : GetAncestor(edit_, GA_ROOT);
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrTitle = title.c_str();
  // A single file that need not exist yet; no read-only box.
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_ENABLESIZING;
  BOOL chosen = FALSE;
  {
    CriticalErrorsSuppressed quiet;
    HWND window = GetAncestor(edit_, GA_ROOT);
    EnableWindow(window, FALSE);  // the dialog's owner is the application
    chosen = GetOpenFileNameW(&dialog);
    // Enabled before it is activated and its field given the focus, which a disabled window cannot
    // take.
    EnableWindow(window, TRUE);
    SetActiveWindow(window);
  }
  SetFocus(edit_);
  if (chosen) SetWindowTextW(edit_, FromAnsi(TakeBrowseChoice(ToAnsiPath(file.data()), memory_)).c_str());
}

void TFilenameEdit::drawButton(const DRAWITEMSTRUCT& item) const {
  RECT r = item.rcItem;
  const bool pushed = (item.itemState & ODS_SELECTED) != 0;
  DrawFrameControl(item.hDC, &r, DFC_BUTTON, DFCS_BUTTONPUSH | (pushed ? DFCS_PUSHED : 0));
  // Centred, and one pixel right and down while pressed: a picture 16 wide on a button from 0 to
  // 20 would start at 2, then 3.
  const int left = (r.left + r.right - kFolderPictureWidth) / 2 + (pushed ? 1 : 0);
  const int top = (r.top + r.bottom - kFolderPictureHeight) / 2 + (pushed ? 1 : 0);
  for (int y = 0; y < kFolderPictureHeight; ++y)
    for (int x = 0; x < kFolderPictureWidth; ++x) {
      const unsigned rgb = FolderPixelRgb(kFolderRows[y][x]);
      if (rgb != kTransparentRgb) SetPixel(item.hDC, left + x, top + y, ToColorRef(rgb));
    }
}

LRESULT CALLBACK TFilenameEdit::EditProc(HWND window, UINT message, WPARAM wParam,
                                         LPARAM lParam, UINT_PTR, DWORD_PTR self) {
  auto* field = reinterpret_cast<TFilenameEdit*>(self);
  switch (message) {
    case WM_COMMAND:
      if (LOWORD(wParam) == kButtonId && HIWORD(wParam) == BN_CLICKED) {
        // Errors are caught here because an exception must not leave a window procedure.
        RunGuarded([field] { field->browse(); });
        return 0;
      }
      break;
    case WM_DRAWITEM:
      field->drawButton(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_SYSKEYDOWN:
      // With Alt held, the Down key arrives as WM_SYSKEYDOWN rather than WM_KEYDOWN.
      if (wParam == VK_DOWN) {
        RunGuarded([field] { field->browse(); });
        return 0;
      }
      break;
    case WM_NCPAINT: {
      // The edit's frame is drawn with a window DC, which does not leave its
      // children out: the themed frame of the common controls fills the
      // whole inside, the button's place too, whenever the focus comes or
      // goes or the pointer passes. The button is drawn again at once.
      const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
      RedrawWindow(field->button_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      return result;
    }
    case WM_SIZE:
      field->layoutButton();
      break;
    case WM_NCDESTROY:
      // This is the last message the window gets; the subclass goes with it, and DefSubclassProc
      // below still passes it on.
      RemoveWindowSubclass(window, &TFilenameEdit::EditProc, kSubclassId);
      break;
    default:
      break;
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace goodsfix::app
