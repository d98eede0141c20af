// Profile (INI) files with the semantics of the Windows private-profile
// functions, which the remembered settings rely on:
//   - a key is read with a default that is returned when the file, the
//     section or the key is missing; one enclosing pair of double quotes
//     (or apostrophes) around a value is stripped on reading;
//   - writing a key updates it in place when it exists, appends it at the end
//     of its section otherwise, and creates the section (at the end of the
//     file) and the file when missing;
//   - every call opens the file and releases it before returning.
// Section and key names compare without regard to letter case.
#pragma once

#include <string>

namespace goodsfix::platform {

// Where a profile file named without a folder lives: the Windows directory
// on Windows; the user's configuration folder ($XDG_CONFIG_HOME, else
// ~/.config) elsewhere. A name with a folder is used as it is.
std::string ProfilePath(const std::string& fileName);

std::string ReadProfileString(const std::string& fileName, const std::string& section,
                              const std::string& key, const std::string& defaultValue);

// Returns false when the file cannot be written.
bool WriteProfileString(const std::string& fileName, const std::string& section,
                        const std::string& key, const std::string& value);

}  // namespace goodsfix::platform
