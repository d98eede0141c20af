/*
 * Creates the form's fonts and measures what the system really supplied, since a request for a
 * height may be answered with another. Scaled fonts rest on this: the design font is measured, its
 * height scaled, and the result measured again before it is accepted.
 */
#include "app/win32/window_font.h"

#include <utility>

namespace goodsfix::app {

namespace {

// The negative height asks for a character height; a positive one would include internal leading.
HFONT CreateFace(const wchar_t* face, int pixelHeight, bool bold) {
  // RUSSIAN_CHARSET: the default set under a Western code page draws the
  // Cyrillic texts as bars.
  return CreateFontW(-pixelHeight, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                     RUSSIAN_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_SWISS, face);
}

TEXTMETRICW MetricsOf(HFONT font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  // The font is deselected before the context is released, so that its owner can delete it.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return metrics;
}

}  // namespace

HFONT CreateWindowFont(int pixelHeight, bool bold) {
  return CreateFace(L"MS Sans Serif", pixelHeight, bold);
}

int TextHeightOf(HFONT font) { return MetricsOf(font).tmHeight; }

int CharacterHeightOf(HFONT font) {
  const TEXTMETRICW metrics = MetricsOf(font);
  return metrics.tmHeight - metrics.tmInternalLeading;
}

HFONT CreateScaledFont(int designHeight, bool bold, const Scale& scale) {
  if (scale.num == scale.den) return CreateWindowFont(designHeight, bold);
  const GdiFont design(CreateWindowFont(designHeight, bold));
  const int height = scale.apply(CharacterHeightOf(design.get()));
  const HFONT font = CreateWindowFont(height, bold);
  // A design font measuring 12 at scale 3/2 needs 18; if the bitmap face supplies 16, it is
  // deleted and the scalable face used.
  if (CharacterHeightOf(font) == height) return font;
  DeleteObject(font);
  return CreateFace(L"Microsoft Sans Serif", height, bold);
}

int ScreenPixelsPerInch() {
  HDC dc = GetDC(nullptr);
  const int ppi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return ppi > 0 ? ppi : 96;
}

GdiFont& GdiFont::operator=(GdiFont&& other) noexcept {
  // The previous font passes to the other object, whose destructor deletes it.
  std::swap(font_, other.font_);
  return *this;
}

GdiFont::~GdiFont() {
  if (font_) DeleteObject(font_);
}

}  // namespace goodsfix::app
