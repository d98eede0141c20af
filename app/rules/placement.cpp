/*
 * Pure arithmetic for the window's scale and position, with no toolkit calls. Fonts and layout
 * scale through the integer MulDiv, while conversions between logical and screen pixels round a
 * double. KeepOnWorkArea picks a screen by overlap and then shifts each axis separately.
 */
#include "app/rules/placement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace goodsfix::app {

namespace {

std::int64_t Overlap(const WinRect& a, const WinRect& b) {
  const std::int64_t w = std::min(a.right, b.right) - std::max(a.left, b.left);
  const std::int64_t h = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
  return w > 0 && h > 0 ? w * h : 0;
}

// The start of an extent of length size moved into [low, high).
int KeepWithin(int start, int size, int low, int high) {
  // The lower bound is applied last and so wins for an extent that is too large: 2000 within 0 to
  // 1920 gives at most -80, then 0. An extent of 800 at 1500 moves to 1120.
  return std::max(low, std::min(start, high - size));
}

}  // namespace

int MulDiv(int a, int b, int c) {
  if (c == 0) return -1;
  const std::int64_t product = static_cast<std::int64_t>(a) * b;
  const std::int64_t half = (c > 0 ? c : -c) / 2;
  // Half the divisor is added away from zero because the division truncates: 5 / 2 becomes 6 / 2 =
  // 3, and -5 / 2 becomes -6 / 2 = -3.
  return static_cast<int>((product + (product >= 0 ? half : -half)) / c);
}

int ScaledFontSize(int designSize, int pixelsPerInch) {
  return MulDiv(designSize, pixelsPerInch, kDesignPixelsPerInch);
}

Scale LayoutScale(int pixelsPerInch, int textHeight) {
  if (pixelsPerInch == kDesignPixelsPerInch || textHeight == kDesignTextHeight || textHeight <= 0)
    return {};
  return {textHeight, kDesignTextHeight};
}

int CentredOrigin(int screenExtent, int windowExtent) {
  return std::max(0, (screenExtent - windowExtent) / 2);
}

int ScreenPixelsPerInch(double logicalPixelsPerInch, double devicePixelRatio) {
  return static_cast<int>(std::lround(logicalPixelsPerInch * devicePixelRatio));
}

int ToScreenPixels(int logical, double devicePixelRatio) {
  return static_cast<int>(std::lround(logical * devicePixelRatio));
}

int FromScreenPixels(int screen, double devicePixelRatio) {
  if (devicePixelRatio <= 0) return screen;
  return static_cast<int>(std::lround(screen / devicePixelRatio));
}

WinRect ToScreenPixels(const WinRect& r, double ratio) {
  return {ToScreenPixels(r.left, ratio), ToScreenPixels(r.top, ratio),
          ToScreenPixels(r.right, ratio), ToScreenPixels(r.bottom, ratio)};
}

WinRect KeepOnWorkArea(const WinRect& frame, const std::vector<WinRect>& workAreas) {
  if (workAreas.empty()) return frame;
  const WinRect* area = &workAreas.front();
  std::int64_t best = 0;
  for (const WinRect& candidate : workAreas) {
    // Only a strictly larger overlap replaces the choice, so on a tie the earlier screen stays.
    if (const std::int64_t overlap = Overlap(frame, candidate); overlap > best) {
      best = overlap;
      area = &candidate;
    }
  }
  const int left = KeepWithin(frame.left, frame.width(), area->left, area->right);
  const int top = KeepWithin(frame.top, frame.height(), area->top, area->bottom);
  return {left, top, left + frame.width(), top + frame.height()};
}

WinRect CentredFrame(const WinRect& screen, int frameWidth, int frameHeight) {
  const int left = screen.left + CentredOrigin(screen.width(), frameWidth);
  const int top = screen.top + CentredOrigin(screen.height(), frameHeight);
  return {left, top, left + frameWidth, top + frameHeight};
}

}  // namespace goodsfix::app
