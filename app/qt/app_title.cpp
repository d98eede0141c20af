#include "app/qt/app_title.h"

#include <algorithm>

namespace goodsfix::app {

namespace {
QString& Title() {
  static QString title;
  return title;
}
}  // namespace

QString ApplicationTitleFromPath(const QString& programPath) {
  // Qt reports the path with slashes; a backslash never occurs in a POSIX
  // program path, so both count as folder separators everywhere.
  const qsizetype slash = std::max(programPath.lastIndexOf('\\'), programPath.lastIndexOf('/'));
  QString name = programPath.mid(slash + 1);
  const qsizetype dot = name.indexOf('.');
  if (dot >= 0) name.truncate(dot);
  if (name.isEmpty()) return name;
  const QString first = name.left(1);
  return first + name.mid(1).toLower();
}

void SetApplicationTitle(const QString& title) { Title() = title; }
QString ApplicationTitle() { return Title(); }

}  // namespace goodsfix::app
