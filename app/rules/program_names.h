// Names derived from the program file's path.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace goodsfix::app {

// The settings file's bare name: the program file's name with its extension
// (what follows the last full stop after the last folder separator) replaced
// by ".INI", or ".INI" appended when it has none, without its folder.
// "/opt/goodsfix/goodsfix" gives "goodsfix.INI", "C:\Tools\Fix.exe" on
// Windows "Fix.INI".
std::string IniFileName(const std::string& programPath);

// The application title: the program file's name without its folder (after
// the last backslash or slash), cut before its first full stop, its first
// character unchanged and every later one lower-cased by toLower:
// "D:\Tools\ABCTool.EXE" gives "Abctool", "/usr/bin/goodsfix" "goodsfix".
using LowerCaseFn = std::function<std::u16string(const std::u16string&)>;
std::u16string ApplicationTitleFromPath(std::u16string_view programPath,
                                        const LowerCaseFn& toLower);

}  // namespace goodsfix::app
