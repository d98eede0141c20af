/*
 * Hands program paths to the title rule as UTF-16 and stores one title for the process, which both
 * accessors reach through Title().
 */
#include "app/qt/app_title.h"

#include "app/rules/program_names.h"

namespace goodsfix::app {

namespace {
QString& Title() {
  static QString title;
  return title;
}
}  // namespace

QString ApplicationTitleFromPath(const QString& programPath) {
  // Qt's case mapping does the lowering, so Cyrillic letters change too.
  const auto lower = [](const std::u16string& text) {
    return QString::fromStdU16String(text).toLower().toStdU16String();
  };
  return QString::fromStdU16String(
      goodsfix::app::ApplicationTitleFromPath(programPath.toStdU16String(), lower));
}

void SetApplicationTitle(const QString& title) { Title() = title; }
QString ApplicationTitle() { return Title(); }

}  // namespace goodsfix::app
