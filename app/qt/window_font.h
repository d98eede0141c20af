// The window's font: "MS Sans Serif" where the system has it, else the
// first metric-compatible sans font that draws Cyrillic.
#pragma once

#include <QFont>
#include <QString>

namespace goodsfix::app {

// The family the window draws with.
QString WindowFontFamily();
// That family at a pixel size.
QFont WindowFont(int pixelSize, bool bold = false);

}  // namespace goodsfix::app
