// POSIX implementation of the platform file layer.
//
// Exclusive opens take two locks, both belonging to the open file
// description: flock() and an open-file-description fcntl() lock. Either
// kind of lock held by someone else makes the open fail, even inside this
// process, as a Windows open without sharing does.
//
// Files are opened with O_NONBLOCK and checked with fstat() before anything
// else, so a pipe or device at a path is refused instead of waited on.
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/directory.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "platform/paths.h"
#include "platform/read_faults.h"

namespace goodsfix::platform {

namespace {

const char kNotRegularText[] = "Not a regular file (a device, pipe or socket)";

FileId IdOf(const struct stat& st) {
  return FileId{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// The error for something at a path that is not a regular file; 0 for a
// regular file.
int KindError(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return 0;
  return S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
}

int OpenFlags(OpenMode mode) {
  // O_NONBLOCK: opening a pipe must never wait for its other end.
  int flags = O_CLOEXEC | O_NONBLOCK;
  switch (mode) {
    case OpenMode::kRead: flags |= O_RDONLY; break;
    case OpenMode::kReadWrite: flags |= O_RDWR; break;
    case OpenMode::kCreate: flags |= O_RDWR | O_CREAT; break;
    case OpenMode::kCreateNew: flags |= O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW; break;
  }
  return flags;
}

// Locks the whole file against every other holder; returns 0 or the error
// (EWOULDBLOCK when someone else holds a lock).
int LockFile(int fd, bool writable) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno;
#ifdef F_OFD_SETLK
  struct flock lock {};
  lock.l_type = writable ? F_WRLCK : F_RDLCK;  // a write lock needs a writable file
  lock.l_whence = SEEK_SET;
  if (::fcntl(fd, F_OFD_SETLK, &lock) != 0) {
    return errno == EACCES || errno == EAGAIN ? EWOULDBLOCK : errno;
  }
#else
  (void)writable;
#endif
  return 0;
}

// An open descriptor, closed when it goes.
struct Descriptor {
  int fd = -1;
  Descriptor() = default;
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens the file at path itself (never what a link leads to) and locks it
// against every other holder: for writing where that is allowed, so that
// others' read locks count too. Returns 0, or the error (ELOOP for a link,
// EWOULDBLOCK when someone else holds the file).
int OpenUnheld(const std::string& path, Descriptor& file) {
  const int flags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  file.fd = ::open(path.c_str(), O_RDWR | flags);
  const bool writable = file.fd >= 0;
  if (!writable) file.fd = ::open(path.c_str(), O_RDONLY | flags);
  if (file.fd < 0) return errno;
  return LockFile(file.fd, writable);
}

// True when path (not followed if it is a link) names the open file fd.
bool NamesFile(const std::string& path, int fd) {
  struct stat named{}, open{};
  return ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 &&
         S_ISREG(named.st_mode) && IdOf(named) == IdOf(open);
}

// The one loop of every read and write: calls transfer(done) until n bytes
// are through or it returns 0 (the end of the file); EINTR restarts it
// unless the program is asked to end. Returns the bytes transferred.
template <typename Transfer>
std::size_t Loop(std::size_t n, const char* what, const std::string& path, Transfer transfer) {
  std::size_t done = 0;
  while (done < n) {
    ThrowIfInterrupted();
    const ssize_t moved = transfer(done);
    if (moved < 0) {
      if (errno == EINTR) continue;
      throw SystemError(errno, what, path);
    }
    if (moved == 0) break;
    done += static_cast<std::size_t>(moved);
  }
  return done;
}

// Renames without replacing anything at to.
int RenameNoReplace(const std::string& from, const std::string& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  // A file system without the flag: a second name, then the first one goes.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  return ::unlink(from.c_str()) == 0 ? 0 : errno;
}

}  // namespace

std::string SystemErrorText(int code) {
  if (code == 0) return {};
  if (code == kNotRegularFile) return kNotRegularText;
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

bool SystemError::heldByAnother() const {
  return code_ == EWOULDBLOCK || code_ == EAGAIN || code_ == EBUSY;
}

File File::Open(const std::string& path, OpenMode mode, Sharing sharing) {
  const bool creates = mode == OpenMode::kCreate || mode == OpenMode::kCreateNew;
  const char* what = creates ? "create" : "open";
  Checkpoint(creates ? step::kCreate : step::kOpen, path);
  struct stat st{};
  // Something that is no regular file is refused before it is opened: the
  // open alone may change a device's state.
  if (mode != OpenMode::kCreateNew && ::stat(path.c_str(), &st) == 0 && KindError(st)) {
    throw SystemError(KindError(st), what, path);
  }
  File file;
  file.path_ = path;
  file.fd_ = ::open(path.c_str(), OpenFlags(mode), 0666);
  if (file.fd_ < 0) throw SystemError(errno, what, path);
  try {
    if (::fstat(file.fd_, &st) != 0) throw SystemError(errno, "stat", path);
    if (int kind = KindError(st)) throw SystemError(kind, what, path);
    // Back to blocking reads and writes; the status flags are the ones
    // opened with, so there is nothing to ask first.
    ::fcntl(file.fd_, F_SETFL, OpenFlags(mode) & ~O_NONBLOCK);
    if (sharing != Sharing::kShared) {
      if (int error = LockFile(file.fd_, mode != OpenMode::kRead)) {
        throw SystemError(error, "lock", path);
      }
    }
    // Truncated only once the lock is held, so a file someone else holds is
    // never emptied under them.
    if (mode == OpenMode::kCreate && ::ftruncate(file.fd_, 0) != 0) {
      throw SystemError(errno, "truncate", path);
    }
  } catch (...) {
    if (mode == OpenMode::kCreateNew) file.remove();
    throw;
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

FileId File::id() const {
  struct stat st{};
  if (::fstat(fd_, &st) != 0) throw SystemError(errno, "stat", path_);
  return IdOf(st);
}

std::size_t File::read(void* buffer, std::size_t n) {
  auto* out = static_cast<char*>(buffer);
  return Loop(n, "read", path_, [&](std::size_t done) { return ::read(fd_, out + done, n - done); });
}

std::size_t File::readAt(std::uint64_t offset, void* buffer, std::size_t n) {
  if (const int fault = InjectedReadFault(path_, offset, n)) throw SystemError(fault, "read", path_);
  auto* out = static_cast<char*>(buffer);
  return Loop(n, "read", path_, [&](std::size_t done) {
    return ::pread(fd_, out + done, n - done, static_cast<off_t>(offset + done));
  });
}

void File::write(const void* buffer, std::size_t n) {
  Checkpoint(step::kWrite, path_);
  const auto* in = static_cast<const char*>(buffer);
  const std::size_t done = Loop(n, "write", path_, [&](std::size_t at) {
    return ::write(fd_, in + at, n - at);
  });
  if (done != n) throw SystemError(ENOSPC, "write", path_);
}

void File::writeAt(std::uint64_t offset, const void* buffer, std::size_t n) {
  Checkpoint(step::kWrite, path_);
  const auto* in = static_cast<const char*>(buffer);
  const std::size_t done = Loop(n, "write", path_, [&](std::size_t at) {
    return ::pwrite(fd_, in + at, n - at, static_cast<off_t>(offset + at));
  });
  if (done != n) throw SystemError(ENOSPC, "write", path_);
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
  Checkpoint(step::kSync, path_);
  if (::fsync(fd_) != 0) throw SystemError(errno, "sync", path_);
}

void File::close() {
  if (fd_ < 0) return;
  int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) throw SystemError(errno, "close", path_);
}

void File::rename(const std::string& target, bool replace) {
  Checkpoint(step::kRename, path_);
  // Never rename a file that has taken our file's place.
  if (!NamesFile(path_, fd_)) throw SystemError(ENOENT, "rename", path_);
  if (replace) {
    if (::rename(path_.c_str(), target.c_str()) != 0) throw SystemError(errno, "rename", path_);
  } else if (int error = RenameNoReplace(path_, target)) {
    throw SystemError(error, "rename", path_);
  }
  path_ = target;
}

void File::renameTo(const std::string& target) { rename(target, true); }
void File::renameToNew(const std::string& target) { rename(target, false); }

bool File::remove() noexcept {
  if (fd_ < 0) return false;
  const bool removed = InjectedFault(step::kDelete, path_) == 0 && NamesFile(path_, fd_) &&
                       ::unlink(path_.c_str()) == 0;
  ::close(fd_);
  fd_ = -1;
  return removed;
}

bool RemoveLeftover(const std::string& path) {
  Checkpoint(step::kDelete, path);
  struct stat named{};
  if (::lstat(path.c_str(), &named) != 0) {
    if (errno == ENOENT) return false;
    throw SystemError(errno, "create", path);
  }
  if (!S_ISREG(named.st_mode) || named.st_nlink != 1) throw SystemError(EEXIST, "create", path);
  Descriptor leftover;
  if (int error = OpenUnheld(path, leftover)) {
    throw SystemError(error == ELOOP ? EEXIST : error, "create", path);
  }
  struct stat open{};
  // Still the file looked at above, still with one name, and nobody holds
  // it: a file of a run that ended before it could remove it.
  if (::fstat(leftover.fd, &open) != 0 || IdOf(open) != IdOf(named) || open.st_nlink != 1 ||
      !NamesFile(path, leftover.fd)) {
    throw SystemError(EEXIST, "create", path);
  }
  if (::unlink(path.c_str()) != 0) throw SystemError(errno, "delete", path);
  return true;
}

std::optional<FileId> PathFileId(const std::string& path) {
  struct stat st{};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return std::nullopt;
  return IdOf(st);
}

int NotAFileReason(const std::string& path) {
  struct stat st{};
  if (path.empty()) return ENOENT;
  return ::stat(path.c_str(), &st) == 0 ? KindError(st) : 0;
}

bool FileExists(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool PathExists(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Deletes a file or a link, never a folder, device or pipe, nor a file that
// someone else holds locked (as Windows refuses to delete a file held open):
// the file is locked by us while its name goes.
void DeleteFile(const std::string& path) {
  Checkpoint(step::kDelete, path);
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) throw SystemError(errno, "delete", path);
  Descriptor file;
  if (!S_ISLNK(st.st_mode)) {
    if (KindError(st)) throw SystemError(KindError(st), "delete", path);
    if (int error = OpenUnheld(path, file)) throw SystemError(error, "delete", path);
  }
  if (::unlink(path.c_str()) != 0) throw SystemError(errno, "delete", path);
}

bool DeleteFileQuietly(const std::string& path) noexcept {
  struct stat st{};
  return !path.empty() && ::lstat(path.c_str(), &st) == 0 &&
         (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)) && ::unlink(path.c_str()) == 0;
}

void CopyFile(const std::string& from, const std::string& to) {
  File source = File::Open(from, OpenMode::kRead);
  File target = File::Open(to, OpenMode::kCreate);
  std::vector<char> buffer(1 << 20);
  while (std::size_t got = source.read(buffer.data(), buffer.size())) target.write(buffer.data(), got);
  target.close();
}

void RenameFile(const std::string& from, const std::string& to) {
  Checkpoint(step::kRename, from);
  if (::rename(from.c_str(), to.c_str()) != 0) throw SystemError(errno, "rename", from);
}

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  std::vector<char> buffer(4096);
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) throw SystemError(errno, "getcwd", "");
    buffer.resize(buffer.size() * 2);
  }
  return JoinPath(buffer.data(), path);
}

std::optional<NameLimit> ExceededNameLimit(const std::string& path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end - start > NAME_MAX) return NameLimit{NameLimit::Counts::kNameBytes, NAME_MAX, end - start};
    start = end + 1;
  }
  const std::size_t whole = AbsolutePath(path).size();
  if (whole >= PATH_MAX) return NameLimit{NameLimit::Counts::kPathBytes, PATH_MAX - 1, whole};
  return std::nullopt;
}

std::string LongPathName(const std::string& path) { return path; }

std::string FinalPath(const std::string& path) {
  std::string current = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st{};
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::vector<char> buffer(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4095) + 1);
    const ssize_t length = ::readlink(current.c_str(), buffer.data(), buffer.size());
    if (length < 0) throw SystemError(errno, "open", path);
    std::string target(buffer.data(), static_cast<std::size_t>(length));
    current = !target.empty() && target.front() == '/' ? target : FolderPart(current) + target;
  }
  throw SystemError(ELOOP, "open", path);
}

namespace {

// What identifies the file a path names: its device and inode when it
// exists; otherwise those of its folder and its last component, so that a
// relative and an absolute spelling of a file still to be created compare
// equal too.
struct FileIdentity {
  FileId id;
  std::string name;  // empty when the file itself exists
  bool known = false;
};

FileIdentity IdentifyFile(const std::string& path) {
  FileIdentity identity;
  struct stat st{};
  if (::stat(path.c_str(), &st) == 0) {
    identity.id = IdOf(st);
    identity.known = true;
    return identity;
  }
  const std::string folder = FolderPart(path);
  identity.name = NamePart(path);
  if (!identity.name.empty() && ::stat(folder.empty() ? "." : folder.c_str(), &st) == 0) {
    identity.id = IdOf(st);
    identity.known = true;
  }
  return identity;
}

}  // namespace

bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  const FileIdentity ia = IdentifyFile(a);
  const FileIdentity ib = IdentifyFile(b);
  return ia.known && ib.known && ia.id == ib.id && ia.name == ib.name;
}

void SyncDirectory(const std::string& directory) {
  Checkpoint(step::kSync, directory);
  int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw SystemError(errno, "open", directory);
  int rc = ::fsync(fd);
  int saved = errno;
  ::close(fd);
  // Some file systems cannot sync a directory; that is not a data loss.
  if (rc != 0 && saved != EINVAL && saved != EROFS) throw SystemError(saved, "sync", directory);
}

std::string TemporaryFolder() {
  const char* base = std::getenv("TMPDIR");
  return base && *base ? base : "/tmp";
}

std::string MakeTempDirectory(const std::string& prefix) {
  std::string pattern = TemporaryFolder() + "/" + prefix + "XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) throw SystemError(errno, "mkdtemp", pattern);
  return buffer.data();
}

void RemoveTree(const std::string& path) noexcept {
  struct stat st{};
  if (path.empty() || ::lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    try {
      for (const DirectoryEntry& entry : ListDirectory(path)) RemoveTree(JoinPath(path, entry.name));
    } catch (const SystemError&) {
      // Unreadable: the rmdir below fails and leaves it.
    }
    ::rmdir(path.c_str());
  } else {
    ::unlink(path.c_str());
  }
}

}  // namespace goodsfix::platform
