// Names derived from the program file's path.
#pragma once

#include <string>

namespace goodsfix::app {

// The settings file's bare name: the program file's name with its extension
// (what follows the last full stop after the last folder separator) replaced
// by ".INI", or ".INI" appended when it has none, without its folder.
// "/opt/goodsfix/goodsfix" gives "goodsfix.INI", "C:\Tools\Fix.exe" on
// Windows "Fix.INI".
std::string IniFileName(const std::string& programPath);

}  // namespace goodsfix::app
