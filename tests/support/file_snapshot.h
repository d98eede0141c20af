// What a test checks files against: their bytes and modification time, and
// the listing of a folder.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/samples.h"

namespace goodsfix::testing {

// The bytes and modification time of a file, to show it was only read.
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

}  // namespace goodsfix::testing
