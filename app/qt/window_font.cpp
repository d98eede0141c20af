#include "app/qt/window_font.h"

#include <QFontDatabase>
#include <QStringList>

namespace goodsfix::app {

namespace {

// In order of preference. Liberation Sans (Debian's fonts-liberation) and
// Arimo share Arial's metrics, the closest outline match of MS Sans Serif.
const char* const kFamilies[] = {"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans",
                                 "Arimo", "Arial"};

QString PickFamily() {
  const QStringList installed = QFontDatabase::families(QFontDatabase::Cyrillic);
  for (const char* family : kFamilies)
    if (installed.contains(QString::fromLatin1(family), Qt::CaseInsensitive))
      return QString::fromLatin1(family);
  return QFont().family();  // the system's default; draws Cyrillic on any Russian system
}

}  // namespace

QString WindowFontFamily() {
  static const QString family = PickFamily();
  return family;
}

QFont WindowFont(int pixelSize, bool bold) {
  QFont font(WindowFontFamily());
  font.setPixelSize(pixelSize);
  font.setBold(bold);
  return font;
}

}  // namespace goodsfix::app
