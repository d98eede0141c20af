// POSIX implementation of the platform file layer.
//
// Exclusive opens use flock(): the lock belongs to the open file description,
// so a second exclusive open of the same file fails even inside this process,
// as a Windows open without sharing does.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/faults.h"
#include "platform/files.h"

namespace goodsfix::platform {

std::string SystemErrorText(int code) {
  if (code == 0) return {};
  char buffer[512];
  // GNU strerror_r may return a static string instead of filling buffer.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  std::string result = text ? text : "";
  if (result.rfind("Unknown error", 0) == 0) return {};
  while (!result.empty() &&
         (static_cast<unsigned char>(result.back()) <= 32 || result.back() == '.')) {
    result.pop_back();
  }
  return result;
}

bool SystemError::diskFull() const { return code_ == ENOSPC || code_ == EDQUOT; }

File File::Open(const std::string& path, OpenMode mode, Sharing sharing) {
  if (int fault = InjectedOpenFault(path)) throw SystemError(fault, "open", path);
  int flags = O_CLOEXEC;
  switch (mode) {
    case OpenMode::kRead: flags |= O_RDONLY; break;
    case OpenMode::kReadWrite: flags |= O_RDWR; break;
    case OpenMode::kCreate: flags |= O_RDWR | O_CREAT; break;
  }
  File file;
  file.path_ = path;
  file.fd_ = ::open(path.c_str(), flags, 0666);
  if (file.fd_ < 0) throw SystemError(errno, "open", path);
  struct stat st{};
  if (::fstat(file.fd_, &st) != 0) throw SystemError(errno, "stat", path);
  if (S_ISDIR(st.st_mode)) throw SystemError(EISDIR, "open", path);
  if (sharing == Sharing::kExclusive && ::flock(file.fd_, LOCK_EX | LOCK_NB) != 0) {
    throw SystemError(errno, "lock", path);
  }
  // Truncate only once the lock is held, so a file someone else holds is
  // never emptied under them.
  if (mode == OpenMode::kCreate && ::ftruncate(file.fd_, 0) != 0) {
    throw SystemError(errno, "truncate", path);
  }
  return file;
}

File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) {
  other.fd_ = -1;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

bool File::isOpen() const { return fd_ >= 0; }

std::size_t File::read(void* buffer, std::size_t n) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    ssize_t got = ::read(fd_, out + done, n - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw SystemError(errno, "read", path_);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

std::size_t File::readAt(std::uint64_t offset, void* buffer, std::size_t n) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    ssize_t got = ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0) {
      if (errno == EINTR) continue;
      throw SystemError(errno, "read", path_);
    }
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

void File::write(const void* buffer, std::size_t n) {
  if (int fault = InjectedWriteFault(path_, n)) throw SystemError(fault, "write", path_);
  const auto* in = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    ssize_t put = ::write(fd_, in + done, n - done);
    if (put < 0) {
      if (errno == EINTR) continue;
      throw SystemError(errno, "write", path_);
    }
    done += static_cast<std::size_t>(put);
  }
}

void File::writeAt(std::uint64_t offset, const void* buffer, std::size_t n) {
  if (int fault = InjectedWriteFault(path_, n)) throw SystemError(fault, "write", path_);
  const auto* in = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    ssize_t put = ::pwrite(fd_, in + done, n - done, static_cast<off_t>(offset + done));
    if (put < 0) {
      if (errno == EINTR) continue;
      throw SystemError(errno, "write", path_);
    }
    done += static_cast<std::size_t>(put);
  }
}

void File::seek(std::uint64_t offset) {
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) throw SystemError(errno, "seek", path_);
}

std::uint64_t File::size() const {
  struct stat st{};
  if (::fstat(fd_, &st) != 0) throw SystemError(errno, "stat", path_);
  return static_cast<std::uint64_t>(st.st_size);
}

void File::truncate(std::uint64_t length) {
  if (::ftruncate(fd_, static_cast<off_t>(length)) != 0) throw SystemError(errno, "truncate", path_);
}

void File::sync() {
  if (::fsync(fd_) != 0) throw SystemError(errno, "sync", path_);
}

void File::close() {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) throw SystemError(errno, "close", path_);
}

bool FileExists(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool PathExists(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void DeleteFile(const std::string& path) {
  if (int fault = InjectedOpenFault(path)) throw SystemError(fault, "delete", path);
  if (IsDirectory(path)) throw SystemError(EISDIR, "delete", path);
  if (::unlink(path.c_str()) != 0) throw SystemError(errno, "delete", path);
}

bool DeleteFileQuietly(const std::string& path) noexcept {
  return !path.empty() && ::unlink(path.c_str()) == 0;
}

void CopyFile(const std::string& from, const std::string& to) {
  File source = File::Open(from, OpenMode::kRead);
  File target = File::Open(to, OpenMode::kCreate);
  std::vector<char> buffer(1 << 20);
  for (;;) {
    std::size_t got = source.read(buffer.data(), buffer.size());
    if (got == 0) break;
    target.write(buffer.data(), got);
  }
  target.close();
}

void RenameFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) throw SystemError(errno, "rename", from);
}

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) throw SystemError(errno, "getcwd", "");
    buffer.resize(buffer.size() * 2);
  }
  std::string base = buffer.data();
  if (path.empty()) return base;
  if (base.back() != '/') base += '/';
  return base + path;
}

namespace {

// What identifies the file a path names: its device and inode when it
// exists; otherwise those of its folder and its last component, so that a
// relative and an absolute spelling of a file still to be created compare
// equal too.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;  // empty when the file itself exists
  bool known = false;
};

FileIdentity IdentifyFile(const std::string& path) {
  FileIdentity id;
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0) {
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.known = true;
    return id;
  }
  const std::size_t slash = path.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  id.name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!id.name.empty() && ::stat(folder.c_str(), &st) == 0) {
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.known = true;
  }
  return id;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  const FileIdentity ia = IdentifyFile(a);
  const FileIdentity ib = IdentifyFile(b);
  return ia.known && ib.known && ia.device == ib.device && ia.inode == ib.inode &&
         ia.name == ib.name;
}

void SyncDirectory(const std::string& directory) {
  int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw SystemError(errno, "open", directory);
  int rc = ::fsync(fd);
  int saved = errno;
  ::close(fd);
  // Some file systems cannot sync a directory; that is not a data loss.
  if (rc != 0 && saved != EINVAL && saved != EROFS) throw SystemError(saved, "sync", directory);
}

std::string MakeTempDirectory(const std::string& prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) throw SystemError(errno, "mkdtemp", pattern);
  return buffer.data();
}

void RemoveTree(const std::string& path) noexcept {
  struct stat st{};
  if (path.empty() || ::lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    if (DIR* dir = ::opendir(path.c_str())) {
      while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        RemoveTree(path + "/" + name);
      }
      ::closedir(dir);
    }
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

}  // namespace goodsfix::platform
