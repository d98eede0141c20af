/*
 * Ties a temporary folder to an object's life: the constructor creates it, the destructor removes
 * it, and copy() places its files at the paths file() builds.
 */
#include "tests/support/temp_dir.h"

#include <filesystem>

#include "platform/files.h"

namespace fs = std::filesystem;

namespace goodsfix::testing {

TempDir::TempDir() : path_(platform::MakeTempDirectory("goodsfix-test-")) {}

TempDir::~TempDir() { platform::RemoveTree(path_); }

std::string TempDir::file(const std::string& name) const {
#ifdef _WIN32
  return path_ + "\\" + name;
#else
  return path_ + "/" + name;
#endif
}

std::string TempDir::copy(const std::string& from, const std::string& name) const {
  const std::string to = file(name);
  // Replaces an earlier copy of the same name; a failure throws.
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  // Samples arrive read-only; the copy is ours to change.
  fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
  return to;
}

}  // namespace goodsfix::testing
