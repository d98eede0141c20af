// The parts of a path, by the system's folder separators: '/' on POSIX
// systems, where every other byte is part of a name; '\\', '/' and ':' on
// Windows, where a drive's colon ends the folder part too ("C:Goods.db" is
// Goods.db in "C:"). Paths are bytes, taken as written: nothing is looked up
// on disk.
#pragma once

#include <string>

namespace goodsfix::platform {

// The separator the system writes between a folder and a name.
extern const char kFolderSeparator;

bool IsFolderSeparator(char c);
// Everything up to and including the last folder separator; empty when
// there is none.
std::string FolderPart(const std::string& path);
// What follows the folder part.
std::string NamePart(const std::string& path);

// path and name joined with kFolderSeparator (none added when path is empty
// or already ends in a separator).
std::string JoinPath(const std::string& path, const std::string& name);

}  // namespace goodsfix::platform
