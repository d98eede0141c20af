// Profile (INI) files with the semantics of the Windows private-profile
// functions, which the remembered settings rely on:
//   - a key is read with a default that is returned when the file, the
//     section or the key is missing (trailing blanks of the default are
//     dropped, as Windows does); the value is trimmed of blanks and one
//     enclosing pair of matching double quotes or apostrophes is stripped;
//   - writing a key updates it in place when it exists, appends it at the end
//     of its section otherwise, and creates the section (at the end of the
//     file) and the file when missing; every other byte of the file stays as
//     it was;
//   - every call opens the file and releases it before returning;
//   - a file larger than kMaxProfileSize is no settings file of ours (one
//     holds a few hundred bytes): it is not read, every key reading as
//     missing, and never written over. Reading a huge file at every key
//     would take seconds and much memory each time.
// Section and key names compare without regard to letter case. The rules for
// the text itself are in profile_text.h.
#pragma once

#include <cstdint>
#include <string>

namespace goodsfix::platform {

inline constexpr std::uint64_t kMaxProfileSize = 64 * 1024;

// Where a profile file named without a folder lives: the Windows directory
// on Windows; the user's configuration folder ($XDG_CONFIG_HOME when it is an
// absolute path, else ~/.config) elsewhere. A name with a folder is used as
// it is.
std::string ProfilePath(const std::string& fileName);

// True when the profile file exists and is larger than kMaxProfileSize.
bool ProfileTooLarge(const std::string& fileName);

// A file that is missing, cannot be read or is too large reads as empty.
std::string ReadProfileString(const std::string& fileName, const std::string& section,
                              const std::string& key, const std::string& defaultValue);

// Returns false when the file cannot be written or is too large, or when
// the entry cannot be stored as a line of the file (IsWritableProfileEntry). The file is never
// left half written: the new text replaces the old one in a single step.
// A configuration folder that is missing is created first.
bool WriteProfileString(const std::string& fileName, const std::string& section,
                        const std::string& key, const std::string& value);

}  // namespace goodsfix::platform
