// Where the Win32 window converts between the system's UTF-16 texts and the
// byte strings of the rest of the program. Paths and messages are bytes in
// the ANSI code page, as the core expects on Windows.
#pragma once

#include <string>
#include <string_view>

namespace goodsfix::app {

// ANSI bytes (a path, an error's message) to UTF-16.
std::wstring FromAnsi(const std::string& bytes);

// A path typed or chosen in the window, to ANSI bytes. A path with a
// character the ANSI code page cannot hold is refused (goodsfix::Error),
// never changed into another name.
std::string ToAnsiPath(const std::wstring& path);

// The shared rules' own texts (app/rules), which are UTF-8.
std::wstring FromUtf8(std::u8string_view text);

// UTF-16 to UTF-8 and back, for shared rules that work on UTF-8 bytes.
std::string ToUtf8(const std::wstring& text);
std::wstring FromUtf8(const std::string& bytes);

}  // namespace goodsfix::app
