/*
 * Maps the name of each entry directly in a folder to a string for its content, so two snapshots
 * can be compared as plain maps. Subfolders are not entered.
 */
#include "tests/support/folder_snapshot.h"

#include <exception>
#include <filesystem>

#include "tests/support/samples.h"

namespace goodsfix::testing {

FolderSnapshot SnapshotFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  FolderSnapshot files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    // symlink_status does not follow links; with status() a link to a file would be recorded as
    // that file's bytes.
    const fs::file_status status = entry.symlink_status();
    if (fs::is_symlink(status)) {
      files[name] = "link to " + fs::read_symlink(entry.path()).string();
    } else if (fs::is_regular_file(status)) {
      try {
        files[name] = ReadFileBytes(entry.path().string());
      } catch (const std::exception&) {
        files[name] = "held by someone, cannot be read";  // Windows: held without sharing
      }
    } else {
      files[name] = fs::is_directory(status) ? "folder" : "special file";
    }
  }
  return files;
}

}  // namespace goodsfix::testing
