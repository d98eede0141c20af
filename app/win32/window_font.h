// The window's fonts: "MS Sans Serif" in the Cyrillic character set, at a
// pixel height (the character height, without internal leading).
#pragma once

#include "platform/win32/windows_api.h"

#include "app/rules/placement.h"

namespace goodsfix::app {

HFONT CreateWindowFont(int pixelHeight, bool bold);
// The font's text height (tmHeight: character height plus internal leading).
int TextHeightOf(HFONT font);
// The font's character height (text height less internal leading).
int CharacterHeightOf(HFONT font);

// A font of the layout (its character height at 96 pixels per inch, bold
// or not) for the layout drawn at scale: the character height that "MS Sans
// Serif" gives at 96 pixels per inch, scaled. MS Sans Serif is a bitmap
// font of a few sizes only; where it has none of that height, its scalable
// successor "Microsoft Sans Serif" draws the text, so that every text grows
// with the window. At no scale: CreateWindowFont(designHeight, bold).
HFONT CreateScaledFont(int designHeight, bool bold, const Scale& scale);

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
