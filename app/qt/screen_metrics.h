// The screens as the window's rules see them: screen pixels and the real
// density, whatever scaling the toolkit applies on its own. Qt positions
// and sizes are logical pixels of devicePixelRatio() screen pixels each.
#pragma once

#include <QRect>
#include <vector>

#include "app/rules/form_settings.h"
#include "app/rules/placement.h"

namespace goodsfix::app {

// Screen pixels per logical pixel on the primary screen (1 unless Qt
// scales by itself).
double DevicePixelRatio();

// The density the layout is scaled for, in logical pixels per inch.
int LayoutPixelsPerInch();

// The primary screen's size in screen pixels and its real pixels per inch
// (logical density times the device pixel ratio).
ScreenInfo PrimaryScreenInfo();

// Every screen's work area in screen pixels, the primary screen's first.
std::vector<WinRect> WorkAreas();

// A logical rectangle in screen pixels, and back.
WinRect ToScreen(const QRect& logical);
QRect FromScreen(const WinRect& screen);

}  // namespace goodsfix::app
