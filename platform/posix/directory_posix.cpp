/*
 * Lists the entries of a folder whose names start with a prefix, sorted by byte value, each with
 * its kind. ListDirectory reads the names through a DirHandle, which closes the stream even when
 * an error is thrown, and KindOf looks each one up with the folder in front.
 */
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/directory.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace goodsfix::platform {

namespace {

DirectoryEntry::Kind KindOf(const std::string& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) return DirectoryEntry::Kind::kOther;
  if (S_ISDIR(st.st_mode)) return DirectoryEntry::Kind::kDirectory;
  if (S_ISREG(st.st_mode)) return DirectoryEntry::Kind::kFile;
  // The second call overwrites st with the link's target. A link to a folder stays kOther, as does
  // a dangling one.
  if (S_ISLNK(st.st_mode) && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    return DirectoryEntry::Kind::kFile;
  return DirectoryEntry::Kind::kOther;
}

class DirHandle {
 public:
  explicit DirHandle(const std::string& path) : dir_(::opendir(path.c_str())) {
    if (dir_ == nullptr) throw SystemError(errno, "list", path);
  }
  ~DirHandle() { ::closedir(dir_); }
  DirHandle(const DirHandle&) = delete;
  DirHandle& operator=(const DirHandle&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

}  // namespace

std::vector<DirectoryEntry> ListDirectory(const std::string& path, const std::string& prefix) {
  const std::string folder = path.empty() ? "." : path;
  DirHandle dir(folder);
  std::vector<DirectoryEntry> entries;
  for (;;) {
    // readdir returns null both at the end and on failure, and only errno tells them apart; KindOf
    // may have left an old error there.
    errno = 0;
    const dirent* entry = ::readdir(dir.get());
    if (entry == nullptr) {
      if (errno != 0) throw SystemError(errno, "list", folder);
      break;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == ".." || name.compare(0, prefix.size(), prefix) != 0) continue;
    entries.push_back({name, KindOf(JoinPath(folder, name))});
  }
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return entries;
}

}  // namespace goodsfix::platform
