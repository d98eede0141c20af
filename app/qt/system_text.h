// The one place where the window converts between Qt's text and the byte
// strings of the rest of the program (paths, messages): the system's code
// page, which is the locale's (UTF-8) on Linux and the ANSI code page on
// Windows.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace goodsfix::app {

QString FromSystem(const std::string& bytes);
std::string ToSystem(const QString& text);
// The shared rules' own texts (app/rules), which are UTF-8.
QString FromUtf8(std::u8string_view text);

}  // namespace goodsfix::app
