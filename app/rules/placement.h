// Where the window goes and how large it is drawn.
#pragma once

namespace goodsfix::app {

// The layout's design: 96 pixels per inch and a text height of 16 pixels.
inline constexpr int kDesignPixelsPerInch = 96;
inline constexpr int kDesignTextHeight = 16;

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c);

// A factor num / den applied to every position, size and font of the layout.
struct Scale {
  int num = 1;
  int den = 1;
  int apply(int v) const { return MulDiv(v, num, den); }
};

// The font's pixel size on a screen of pixelsPerInch: the design size scaled
// by pixelsPerInch / 96.
int ScaledFontSize(int designSize, int pixelsPerInch);

// The layout's scale: none at 96 pixels per inch or when the scaled font's
// text height is still 16; else textHeight / 16.
Scale LayoutScale(int pixelsPerInch, int textHeight);

// The left (or top) edge that centres an outer extent on the screen:
// max(0, (screen - window) div 2).
int CentredOrigin(int screenExtent, int windowExtent);

}  // namespace goodsfix::app
