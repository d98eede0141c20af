// What a test checks files against, to show an operation only read them or
// left a folder as it was.
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/samples.h"

namespace goodsfix::testing {

// The bytes and modification time of a file.
struct FileSnapshot {
  std::string bytes;
  std::filesystem::file_time_type modified;

  static FileSnapshot Of(const std::string& path) {
    return {ReadFileBytes(path), std::filesystem::last_write_time(path)};
  }
  bool operator==(const FileSnapshot&) const = default;
};

// The files directly in a folder, sorted.
inline std::vector<std::string> FolderListing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Everything directly in a folder by name: each regular file with its bytes,
// each link with what it points to, anything else by its kind alone. A file
// someone holds without sharing (Windows) is marked so.
using FolderSnapshot = std::map<std::string, std::string>;

FolderSnapshot SnapshotFolder(const std::string& folder);

}  // namespace goodsfix::testing
