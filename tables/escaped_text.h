// The escaped form of a byte string from a table (a text value, a field or
// table name) wherever it is shown to people: printable ASCII as it is, a
// backslash doubled, every other byte (below 0x20, 0x7F, 0x80..0xFF) as
// \xNN with upper-case hex digits. The result is plain ASCII whatever the
// table's code page.
#pragma once

#include <cstddef>
#include <string>

#include "tables/format/bytes.h"

namespace goodsfix {

// The most bytes the escaped form of one byte takes.
inline constexpr std::size_t kEscapedByteMax = 4;

// Writes the escaped form of bytes at out, which has room for
// kEscapedByteMax * bytes.size() characters; returns the end of what it
// wrote.
char* WriteEscaped(char* out, format::Bytes bytes);
std::string EscapeText(format::Bytes bytes);
std::string EscapeText(const std::string& bytes);

}  // namespace goodsfix
