#include "app/app_title.h"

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
#ifdef _WIN32
  const QString first = name.left(1);
#else
  // Program files here are lower-case by convention; the title starts with
  // a capital, as it does for the Windows program.
  const QString first = name.left(1).toUpper();
#endif
  return first + name.mid(1).toLower();
}

void SetApplicationTitle(const QString& title) { Title() = title; }
QString ApplicationTitle() { return Title(); }

}  // namespace goodsfix::app
