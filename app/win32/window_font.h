// The window's fonts: "MS Sans Serif" in the Cyrillic character set, at a
// pixel height (the character height, without internal leading).
#pragma once

#include "platform/win32/windows_api.h"

namespace goodsfix::app {

HFONT CreateWindowFont(int pixelHeight, bool bold);
// The font's text height (tmHeight: character height plus internal leading).
int TextHeightOf(HFONT font);

// The screen's pixels per inch, from the system.
int ScreenPixelsPerInch();

// Owns a GDI object and deletes it.
class GdiFont {
 public:
  GdiFont() = default;
  explicit GdiFont(HFONT font) : font_(font) {}
  GdiFont(const GdiFont&) = delete;
  GdiFont& operator=(const GdiFont&) = delete;
  GdiFont& operator=(GdiFont&& other) noexcept;
  ~GdiFont();
  HFONT get() const { return font_; }

 private:
  HFONT font_ = nullptr;
};

}  // namespace goodsfix::app
