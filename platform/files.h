// The system calls the table operations rely on: files opened without
// sharing, files created new and removed only while they are still the file
// we created, plain reads and writes, existence, deletion, copying, absolute
// paths, same-file checks and the system's text for an error code.
//
// Only regular files are opened: a folder, device, pipe or socket at a path
// is refused at once (never waited on, never written).
//
// Paths are byte strings in the system's code page (UTF-8 on Linux, the ANSI
// code page on Windows) and are passed to the system exactly as given.
// Every failure throws SystemError carrying the system's error code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace goodsfix::platform {

// A failed system call. code() is errno on POSIX, GetLastError() on Windows;
// what() is "<operation> <path>: <system text>" for logs and tests, while
// the operations build their user messages from systemText().
class SystemError : public std::runtime_error {
 public:
  SystemError(int code, const std::string& operation, const std::string& path);
  int code() const { return code_; }
  const std::string& path() const { return path_; }
  std::string systemText() const;
  // True when the failure means "no room left on the device".
  bool diskFull() const;
  // True when the failure means "someone else holds the file".
  bool heldByAnother() const;

 private:
  int code_;
  std::string path_;
};

// The code of a SystemError for a path that names something other than a
// regular file (a device, a pipe, a socket); no system code means this.
inline constexpr int kNotRegularFile = -1;

// The system's message for an error code, in the system's language, with
// every trailing character of code 32 or below and every trailing full stop
// removed; empty when the system has no message for the code.
std::string SystemErrorText(int code);

// What tells one file from another whatever names it has: device and inode
// on POSIX, volume serial number and file index on Windows.
struct FileId {
  std::uint64_t volume = 0;
  std::uint64_t index = 0;
  friend bool operator==(const FileId&, const FileId&) = default;
};

enum class OpenMode {
  kRead,       // existing file, read only
  kReadWrite,  // existing file, read and write
  kCreate,     // create or truncate to zero length, read and write
  kCreateNew,  // a new file, read and write: fails when anything is at the
               // path, a link or a file of ours included
};

enum class Sharing {
  kShared,     // others may open the file too
  // Nobody else may write the file or hold it: on Windows others may still
  // read it; on POSIX it is locked as kExclusive.
  kDenyWrite,
  // Nobody else, this process included, may hold it meanwhile. On POSIX the
  // file is locked with flock() and with an open-file-description fcntl()
  // lock (a write lock, or a read lock on a file opened read only), so
  // holders of either kind of lock are noticed and notice us.
  kExclusive,
};

// On Windows a file that is held open cannot be replaced by a rename; the
// holder must let go of it first.
#ifdef _WIN32
inline constexpr bool kHeldFilesCanBeReplaced = false;
#else
inline constexpr bool kHeldFilesCanBeReplaced = true;
#endif

// An open file. Move-only; closes itself when destroyed.
class File {
 public:
  File() = default;
  static File Open(const std::string& path, OpenMode mode, Sharing sharing = Sharing::kShared);
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  bool isOpen() const;
  // The name the file was opened, created or last renamed under.
  const std::string& path() const { return path_; }
  FileId id() const;

  // Reads up to n bytes at the current position; returns how many were read
  // (fewer only at the end of the file).
  std::size_t read(void* buffer, std::size_t n);
  // Reads up to n bytes at offset without moving the position.
  std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t n);
  // Writes all n bytes at the current position, or throws.
  void write(const void* buffer, std::size_t n);
  // Writes all n bytes at offset without moving the position, or throws.
  void writeAt(std::uint64_t offset, const void* buffer, std::size_t n);
  void seek(std::uint64_t offset);
  std::uint64_t size() const;
  void truncate(std::uint64_t length);
  // Flushes the file's data to stable storage.
  void sync();
  // Closes the file; a failure to close (data lost on the way) throws.
  void close();

  // Gives the file the name target, replacing a file there; the file stays
  // open (and locked). Refused (and nothing renamed) when path() no longer
  // names this file. A file created with kCreateNew only.
  void renameTo(const std::string& target);
  // The same, but refused when anything is at target.
  void renameToNew(const std::string& target);
  // Deletes the file's name if it still names this file, then closes it.
  // Never throws; true when the name was ours and is gone. A file created
  // with kCreateNew only.
  bool remove() noexcept;

 private:
  void rename(const std::string& target, bool replace);

#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
  std::string path_;
};

// Removes what an interrupted run of ours left at path: a regular file with
// no other name (no link, no hard link) that nobody holds. Returns false
// when nothing is at path. Anything else there is left as it is and throws
// SystemError: "exists" for a link, another name of a file, a folder, a
// device or a pipe; "held by another" for a file someone holds.
bool RemoveLeftover(const std::string& path);

// The identity of the file path names (through links); nothing when there
// is none or it cannot be reached.
std::optional<FileId> PathFileId(const std::string& path);

// Why path cannot take a file of ours: the system's code for an empty path,
// a folder, or (kNotRegularFile) a device, pipe or socket; 0 when path
// names a regular file or nothing yet.
int NotAFileReason(const std::string& path);

// True when a file (not a directory) exists at path.
bool FileExists(const std::string& path);
// True when path names a regular file (through a symbolic link).
bool IsRegularFile(const std::string& path);
// True when anything (file or directory) exists at path.
bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);
// Deletes a file or a link; never a folder, a device or a pipe, nor a file
// that someone else holds (refused as heldByAnother()).
void DeleteFile(const std::string& path);
// Deletes path if it exists; returns false when it did not. Never throws.
bool DeleteFileQuietly(const std::string& path) noexcept;
// Copies the file's bytes; an existing target is overwritten.
void CopyFile(const std::string& from, const std::string& to);
void RenameFile(const std::string& from, const std::string& to);
// The absolute form of path: a relative path completed against the current
// directory. No other normalisation on POSIX; on Windows it is the system's
// own completion, which also writes every "/" as "\\" and resolves "." and
// "..".
std::string AbsolutePath(const std::string& path);
// The longest name the system's file functions take. On Windows the whole
// path counts, in its absolute form: at most 259 characters, as the ANSI
// file functions take them. On POSIX each name in the path counts, in bytes
// (NAME_MAX, 255 on the usual file systems), and the whole path must be
// shorter than PATH_MAX.
struct NameLimit {
  enum class Counts {
    kPathCharacters,  // the whole path, in characters (Windows)
    kNameBytes,       // one name in the path, in bytes (POSIX)
    kPathBytes,       // the whole path, in bytes (POSIX)
  };
  Counts counts = Counts::kPathCharacters;
  std::size_t limit = 0;   // the most the system takes
  std::size_t length = 0;  // what path has
};
// The limit path goes beyond, when it does. Nothing is opened.
std::optional<NameLimit> ExceededNameLimit(const std::string& path);
// True when both strings name one file: equal byte for byte, or resolved by
// the file system to the same file (a relative and an absolute form, a
// difference in letter case on a file system that ignores case).
bool SameFile(const std::string& a, const std::string& b);
// The path of the file path names in the end: where path is a symbolic
// link (a chain of them), the file it leads to, existing or not; otherwise
// path itself. Windows: path itself.
std::string FinalPath(const std::string& path);
// The name the file system lists the existing file at path under: on
// Windows every short (8.3) name in path written as its long name; path
// itself when nothing is there, when the system's code page cannot spell
// the long name, and on POSIX.
std::string LongPathName(const std::string& path);
// Flushes a directory entry (after creating or renaming a file in it).
void SyncDirectory(const std::string& directory);
// The system's folder for temporary files.
std::string TemporaryFolder();
// A fresh private folder for temporary files, created under the system's
// temporary folder.
std::string MakeTempDirectory(const std::string& prefix);
// Removes a folder and everything in it; never throws.
void RemoveTree(const std::string& path) noexcept;

}  // namespace goodsfix::platform
