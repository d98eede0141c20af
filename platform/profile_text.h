// The text of a profile (INI) file, read and edited the way the Windows
// private-profile functions do it. Pure functions over strings: the file
// access lives in the platform implementations, so every platform reads and
// edits a settings file alike and these rules are tested on their own.
//
// The file is a sequence of lines ended by "\r\n", "\n" or a lone "\r" (the
// last one may lack its line break). Bytes are never converted.
//   - A line whose first non-blank character is '[' and that holds a ']' is a
//     section header; the name lies between the '[' and the last ']',
//     trimmed of blanks.
//   - Any other line that is not blank is a key line: the key is the part
//     before the first '=', the value the part after it, both trimmed of
//     blanks and tabs. A key line without '=' has no value: it reads as
//     missing, and a write gives it the '=' and the value.
//   - Lines above the first header make up the section named ""; blank lines
//     belong to the section above them.
// Section and key names compare without regard to ASCII letter case; the
// first matching section and, in it, the first matching key count.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace goodsfix::platform {

// The value of key in section, trimmed, with one enclosing pair of matching
// double quotes or apostrophes removed; nullopt when the section or the key
// is missing.
std::optional<std::string> FindProfileValue(std::string_view text, std::string_view section,
                                            std::string_view key);

// True when the entry can be written so that it reads back as itself: the
// section is not empty and holds neither ']' nor a line break; the key is not
// empty, holds neither '=' nor a line break and does not begin with '['; the
// value holds no line break. Anything else would break the file's lines.
bool IsWritableProfileEntry(std::string_view section, std::string_view key,
                            std::string_view value);

// The text with key set to value, every other byte kept as it was:
//   - an existing key keeps its line and its spelling up to the '='; only the
//     value after the '=' is replaced (a key line without '=' gets one);
//   - a new key goes on a line of its own after the last non-blank line of
//     its section;
//   - a missing section is appended at the end of the text with the key.
// New lines use the text's own line break (the one ending its first line,
// else defaultNewline). REQUIRES:
// IsWritableProfileEntry(section, key, value).
std::string SetProfileValue(std::string_view text, std::string_view section, std::string_view key,
                            std::string_view value, std::string_view defaultNewline);

}  // namespace goodsfix::platform
