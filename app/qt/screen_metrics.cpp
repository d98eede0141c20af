/*
 * Translates between Qt's logical coordinates and the screen pixels that the placement rules work
 * in. One ratio, the primary screen's, serves the rectangles in both directions. Screens are asked
 * anew on each call and nothing is cached, so a changed setting shows up at the next call. When
 * there is no primary screen, the ratio is 1 and the density is the design's.
 */
#include "app/qt/screen_metrics.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace goodsfix::app {

double DevicePixelRatio() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->devicePixelRatio() : 1.0;
}

int LayoutPixelsPerInch() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? static_cast<int>(std::lround(screen->logicalDotsPerInchY()))
                : kDesignPixelsPerInch;
}

ScreenInfo PrimaryScreenInfo() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (!screen) return {};
  const double ratio = screen->devicePixelRatio();
  const QSize size = screen->geometry().size();
  return {ToScreenPixels(size.width(), ratio), ToScreenPixels(size.height(), ratio),
          ScreenPixelsPerInch(screen->logicalDotsPerInchY(), ratio)};
}

std::vector<WinRect> WorkAreas() {
  std::vector<WinRect> areas;
  const QScreen* primary = QGuiApplication::primaryScreen();
  if (primary) areas.push_back(ToScreen(primary->availableGeometry()));
  for (const QScreen* screen : QGuiApplication::screens()) {
    // The primary screen is already in front, so it is left out here to avoid a duplicate.
    if (screen != primary) areas.push_back(ToScreen(screen->availableGeometry()));
  }
  return areas;
}

WinRect ToScreen(const QRect& r) {
  // The right and bottom edges are exclusive: x 10 and width 100 give 110, where QRect::right()
  // would say 109.
  return ToScreenPixels(WinRect{r.x(), r.y(), r.x() + r.width(), r.y() + r.height()},
                        DevicePixelRatio());
}

QRect FromScreen(const WinRect& r) {
  const double ratio = DevicePixelRatio();
  const int left = FromScreenPixels(r.left, ratio);
  const int top = FromScreenPixels(r.top, ratio);
  // The size is the difference of the converted edges, so rounding cannot move the right or bottom
  // edge away from its own converted place.
  return QRect(left, top, FromScreenPixels(r.right, ratio) - left,
               FromScreenPixels(r.bottom, ratio) - top);
}

}  // namespace goodsfix::app
