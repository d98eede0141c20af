// POSIX implementation of the profile-file functions.
//
// A write reads the whole file, edits its text (profile_text.h) and puts the
// new text in place by writing a temporary file beside it, flushing it and
// renaming it over the old one, so a crash leaves either the old or the new
// file, never half of one. Only where the folder may not be written but the
// file may is the file rewritten in place (then a crash in the middle of
// the write can leave it incomplete). A symbolic link is followed, so the file it names
// is the one replaced.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <vector>

#include "platform/faults.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/profile_text.h"

namespace goodsfix::platform {

namespace {

bool IsBareName(const std::string& fileName) { return FolderPart(fileName).empty(); }

std::string HomeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* result = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result &&
      result->pw_dir) {
    return result->pw_dir;
  }
  return ".";
}

std::string ConfigFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // Relative values are invalid and must be ignored.
  if (config && config[0] == '/') return config;
  return HomeFolder() + "/.config";
}

void MakeFolders(const std::string& folder) {
  for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) throw SystemError(errno, "mkdir", part);
    if (slash == std::string::npos) return;
  }
}

std::string FollowLinks(const std::string& path) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) throw SystemError(errno, "realpath", path);
  std::string result = resolved;
  std::free(resolved);
  return result;
}

// The file's text; empty when it does not exist, nothing when it is too
// large to be ours.
std::optional<std::string> ReadText(const std::string& path) {
  if (!PathExists(path)) return std::string();
  File file = File::Open(path, OpenMode::kRead);
  const std::uint64_t size = file.size();
  if (size > kMaxProfileSize) return std::nullopt;
  std::string text(static_cast<std::size_t>(size), '\0');
  text.resize(file.read(text.data(), text.size()));
  return text;
}

// The folder of path without its last separator ("/" for the root, "."
// for none).
std::string FolderOf(const std::string& path) {
  const std::string folder = FolderPart(path);
  if (folder.empty()) return ".";
  return folder.size() == 1 ? folder : folder.substr(0, folder.size() - 1);
}

// Creates a temporary file beside path that nobody else holds. With keepMode
// its permissions are exactly mode; otherwise mode less the umask.
std::string CreateTempBeside(const std::string& path, mode_t mode, bool keepMode) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0;; ++attempt) {
    const std::string name = path + ".tmp" + std::to_string(::getpid()) + "-" +
                             std::to_string(counter.fetch_add(1));
    Checkpoint(step::kCreate, name);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0) {
      const bool modeSet = !keepMode || ::fchmod(fd, mode) == 0;
      const int saved = errno;
      ::close(fd);
      if (modeSet) return name;
      ::unlink(name.c_str());
      throw SystemError(saved, "chmod", name);
    }
    if (errno != EEXIST || attempt == 100) throw SystemError(errno, "create", name);
  }
}

// Rewrites the file itself: for a file that may be written in a folder that
// may not, where no new file can be put beside it.
void RewriteInPlace(const std::string& path, const std::string& text) {
  File file = File::Open(path, OpenMode::kReadWrite);
  file.writeAt(0, text.data(), text.size());
  file.truncate(text.size());
  file.sync();
  file.close();
}

void ReplaceText(const std::string& path, const std::string& text) {
  Checkpoint(step::kOpen, path);
  struct stat st{};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && (S_ISDIR(st.st_mode) || ::access(path.c_str(), W_OK) != 0)) {
    throw SystemError(S_ISDIR(st.st_mode) ? EISDIR : EACCES, "write", path);
  }
  std::string temp;
  try {
    temp = CreateTempBeside(path, exists ? (st.st_mode & 07777) : mode_t{0666}, exists);
  } catch (const SystemError& e) {
    if (!exists || (e.code() != EACCES && e.code() != EPERM)) throw;
    RewriteInPlace(path, text);
    return;
  }
  try {
    File file = File::Open(temp, OpenMode::kCreate);
    file.write(text.data(), text.size());
    file.sync();
    file.close();
    RenameFile(temp, path);
  } catch (...) {
    DeleteFileQuietly(temp);
    throw;
  }
  SyncDirectory(FolderOf(path));
}

}  // namespace

std::string ProfilePath(const std::string& fileName) {
  if (fileName.empty() || !IsBareName(fileName)) return fileName;
  return ConfigFolder() + "/" + fileName;
}

bool ProfileTooLarge(const std::string& fileName) {
  struct stat st{};
  const std::string path = ProfilePath(fileName);
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
         static_cast<std::uint64_t>(st.st_size) > kMaxProfileSize;
}

std::string ReadProfileString(const std::string& fileName, const std::string& section,
                              const std::string& key, const std::string& defaultValue) {
  std::string text;
  try {
    text = ReadText(ProfilePath(fileName)).value_or(std::string());
  } catch (const SystemError&) {
    text.clear();
  }
  if (auto value = FindProfileValue(text, section, key)) return *value;
  std::string result = defaultValue;
  while (!result.empty() && result.back() == ' ') result.pop_back();
  return result;
}

bool WriteProfileString(const std::string& fileName, const std::string& section,
                        const std::string& key, const std::string& value) {
  if (fileName.empty() || !IsWritableProfileEntry(section, key, value)) return false;
  try {
    if (IsBareName(fileName)) MakeFolders(ConfigFolder());
    const std::string path = FollowLinks(ProfilePath(fileName));
    const std::optional<std::string> text = ReadText(path);
    if (!text) return false;
    ReplaceText(path, SetProfileValue(*text, section, key, value, "\n"));
    return true;
  } catch (const SystemError&) {
    return false;
  }
}

}  // namespace goodsfix::platform
