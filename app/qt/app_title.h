// The application title: the caption of both message boxes.
#pragma once

#include <QString>

namespace goodsfix::app {

// The program file's name without its folder, cut before its first full
// stop, first character unchanged and the rest lower-cased:
// "D:\Tools\ABCTool.EXE" gives "Abctool", "/usr/bin/goodsfix" "goodsfix".
QString ApplicationTitleFromPath(const QString& programPath);

// Set once at start-up.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

}  // namespace goodsfix::app
