// The thickness of the frame a window manager puts around a top-level
// window, known before the window is first shown, so that the outer size
// can be centred or kept on a screen from the start.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>

class QWidget;

namespace goodsfix::app {

// The frame around window, in logical pixels: as Qt knows it (always once
// the window is shown); before that, as the window manager announces it on
// request (X11 window managers that support _NET_REQUEST_FRAME_EXTENTS);
// else none. Creates the native window.
QMargins FrameMargins(QWidget& window);

// Moves window so that its frame's top-left corner is at frameTopLeft
// (logical pixels). The window itself is placed inside the frame, so the
// result is the same whether or not Qt knows the frame yet.
void PlaceFrame(QWidget& window, const QPoint& frameTopLeft);

// The outer frame of window in logical pixels: where it is, or will be once
// shown.
QRect OuterFrame(QWidget& window);

}  // namespace goodsfix::app
