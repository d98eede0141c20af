/*
 * Builds the two pictures in memory, with no image files. The folder is copied pixel by pixel from
 * rows of characters and then masked, while the icon is painted with QPainter. Both make a
 * QPixmap, so the QGuiApplication must exist before either is called.
 */
#include "app/qt/pictures.h"

#include <QBitmap>
#include <QColor>
#include <QImage>
#include <QPainter>

#include "app/rules/pictures.h"

namespace goodsfix::app {

namespace {

QColor FolderColour(char c) { return QColor::fromRgb(FolderPixelRgb(c)); }

}  // namespace

QPixmap FolderPicture() {
  QImage image(14, 12, QImage::Format_RGB32);
  for (int y = 0; y < 12; ++y)
    for (int x = 0; x < 14; ++x) image.setPixelColor(x, y, FolderColour(kFolderRows[y][x]));
  QPixmap picture = QPixmap::fromImage(image);
  // The match is by exact colour, which works because the pixels were set one by one without
  // smoothing.
  picture.setMask(picture.createMaskFromColor(QColor::fromRgb(kTransparentRgb)));
  return picture;
}

QIcon ProgramIcon() {
  // A small table with a red header row: the table whose header we mend.
  QPixmap icon(32, 32);
  // A new QPixmap has undefined pixels, so the area around the table has to be cleared first.
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setPen(Qt::black);
  p.setBrush(Qt::white);
  // The outline covers x 3 to 28 and y 5 to 27, so the red fill below starts one pixel inside it.
  p.drawRect(3, 5, 25, 22);
  p.fillRect(4, 6, 24, 6, QColor(255, 0, 0));
  for (int y = 17; y < 27; y += 5) p.drawLine(3, y, 28, y);
  p.drawLine(15, 12, 15, 27);
  return QIcon(icon);
}

}  // namespace goodsfix::app
