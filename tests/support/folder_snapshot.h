// Everything in a folder, to show that an operation left it exactly as it
// was: each regular file with its bytes, each link with what it points to,
// anything else by its name alone. A file someone holds without sharing
// (Windows) is marked so.
#pragma once

#include <map>
#include <string>

namespace goodsfix::testing {

using FolderSnapshot = std::map<std::string, std::string>;

FolderSnapshot SnapshotFolder(const std::string& folder);

}  // namespace goodsfix::testing
