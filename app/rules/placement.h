// Where the window goes and how large it is drawn, in screen pixels: the
// rules both windows (Qt and Win32) follow.
#pragma once

#include <vector>

namespace goodsfix::app {

// The layout's design: 96 pixels per inch and a text height of 16 pixels.
inline constexpr int kDesignPixelsPerInch = 96;
inline constexpr int kDesignTextHeight = 16;

struct WinPoint {
  int x = 0;
  int y = 0;
};

// Right and bottom are exclusive: right = left + width.
struct WinRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const WinRect&) const = default;
};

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

// The screen's real density: a toolkit that draws in logical pixels reports
// a logical density and a device pixel ratio; the screen's pixels per inch
// are their product, rounded. (A ratio of 1 leaves the density as it is.)
int ScreenPixelsPerInch(double logicalPixelsPerInch, double devicePixelRatio);

// Logical pixels to screen pixels and back, for a toolkit that draws in
// logical pixels at devicePixelRatio screen pixels each.
int ToScreenPixels(int logical, double devicePixelRatio);
int FromScreenPixels(int screen, double devicePixelRatio);
WinRect ToScreenPixels(const WinRect& logical, double devicePixelRatio);

// The frame moved, keeping its size, so that all of it lies on one work
// area: the one it overlaps most, or the first (the primary screen's) when
// it overlaps none. A frame larger than the area keeps its left or top edge
// on the area's. workAreas empty: the frame as it is.
WinRect KeepOnWorkArea(const WinRect& frame, const std::vector<WinRect>& workAreas);

// The frame of a window centred on the screen: left and top from
// CentredOrigin with the outer (frame) size, offset by the screen's origin.
WinRect CentredFrame(const WinRect& screen, int frameWidth, int frameHeight);

}  // namespace goodsfix::app
