// Listing a folder: every table in it for pxtool check, a table's family
// of files for the engine, the contents of a temporary folder to remove.
#pragma once

#include <string>
#include <vector>

namespace goodsfix::platform {

struct DirectoryEntry {
  enum class Kind {
    kFile,       // a file, or a link to one
    kDirectory,  // a real folder (never a link to one, so a walk cannot loop)
    kOther,      // anything else: links to folders, devices, broken links
  };
  std::string name;
  Kind kind = Kind::kOther;
  // False when the system's code page cannot spell the name (Windows, with
  // no short name to stand in for it): name is then only an approximation
  // to show, which opens nothing.
  bool exactName = true;
};

// The entries of the folder at path (empty: the current folder) whose names
// begin with prefix, in the file system's sense of letter case (any case on
// Windows, exact on POSIX); "." and ".." left out, sorted by name byte for
// byte. Throws SystemError when the folder cannot be listed.
std::vector<DirectoryEntry> ListDirectory(const std::string& path, const std::string& prefix = "");

}  // namespace goodsfix::platform
