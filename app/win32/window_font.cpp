#include "app/win32/window_font.h"

#include <utility>

namespace goodsfix::app {

HFONT CreateWindowFont(int pixelHeight, bool bold) {
  // RUSSIAN_CHARSET: the default set under a Western code page draws the
  // Cyrillic texts as bars.
  return CreateFontW(-pixelHeight, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                     RUSSIAN_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_SWISS, L"MS Sans Serif");
}

int TextHeightOf(HFONT font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return metrics.tmHeight;
}

int ScreenPixelsPerInch() {
  HDC dc = GetDC(nullptr);
  const int ppi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return ppi > 0 ? ppi : 96;
}

GdiFont& GdiFont::operator=(GdiFont&& other) noexcept {
  std::swap(font_, other.font_);
  return *this;
}

GdiFont::~GdiFont() {
  if (font_) DeleteObject(font_);
}

}  // namespace goodsfix::app
