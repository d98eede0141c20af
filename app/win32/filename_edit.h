// TFilenameEdit: the path field of the Win32 window. A single-line edit
// control with a browse button inside its right end showing the folder
// picture; its value, FileName, is derived from its text by the value rule
// (app/rules/file_name.h) each time it is read.
#pragma once

#include "platform/win32/windows_api.h"

#include <string>

#include "app/rules/browse.h"

namespace goodsfix::app {

class TFilenameEdit {
 public:
  TFilenameEdit() = default;
  TFilenameEdit(const TFilenameEdit&) = delete;
  TFilenameEdit& operator=(const TFilenameEdit&) = delete;

  // Creates the edit control (id) and its button at rect in parent.
  void create(HWND parent, int id, const RECT& rect, int buttonWidth, const std::wstring& text);
  HWND handle() const { return edit_; }
  HWND button() const { return button_; }

  // The value: the text (in the ANSI code page) when a file exists at
  // exactly that name, else its first command-line item. Throws
  // goodsfix::Error for a text the ANSI code page cannot hold.
  std::string fileName() const;
  // The value as an operation reads it: a text the value rule would cut is
  // refused (goodsfix::Error) rather than acted on cut.
  std::string operationFileName() const;
  // Setting by the program (v in the ANSI code page): throws goodsfix::Error
  // "Invalid file name - <v>" and keeps the text when v's value is not a
  // valid file name.
  void setFileName(const std::string& v);

  // The file-open dialog, as a click on the button or Alt+Down starts it.
  void browse();

 private:
  static LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                   UINT_PTR id, DWORD_PTR self);
  void drawButton(const DRAWITEMSTRUCT& item) const;
  void layoutButton();
  std::wstring text() const;

  HWND edit_ = nullptr;
  HWND button_ = nullptr;
  int buttonWidth_ = 0;
  BrowseMemory memory_;  // where the next dialog opens, the name it presets
};

}  // namespace goodsfix::app
