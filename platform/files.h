// The system calls the table operations rely on: files opened without
// sharing, plain reads and writes, existence, deletion, copying, absolute
// paths, same-file checks and the system's text for an error code.
//
// Paths are byte strings in the system's code page (UTF-8 on Linux, the ANSI
// code page on Windows) and are passed to the system exactly as given.
// Every failure throws SystemError carrying the system's error code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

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

 private:
  int code_;
  std::string path_;
};

// The system's message for an error code, in the system's language, with
// every trailing character of code 32 or below and every trailing full stop
// removed; empty when the system has no message for the code.
std::string SystemErrorText(int code);

enum class OpenMode {
  kRead,           // existing file, read only
  kReadWrite,      // existing file, read and write
  kCreate,         // create or truncate to zero length, read and write
};

enum class Sharing {
  kShared,     // others may open the file too
  kExclusive,  // nobody else, this process included, may hold it meanwhile
};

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
  const std::string& path() const { return path_; }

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

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
  std::string path_;
};

// True when a file (not a directory) exists at path.
bool FileExists(const std::string& path);
// True when anything (file or directory) exists at path.
bool PathExists(const std::string& path);
bool IsDirectory(const std::string& path);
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
// True when both strings name one file: equal byte for byte, or resolved by
// the file system to the same file (a relative and an absolute form, a
// difference in letter case on a file system that ignores case).
bool SameFile(const std::string& a, const std::string& b);
// Flushes a directory entry (after creating or renaming a file in it).
void SyncDirectory(const std::string& directory);
// A fresh private folder for temporary files, created under the system's
// temporary folder.
std::string MakeTempDirectory(const std::string& prefix);
// Removes a folder and everything in it; never throws.
void RemoveTree(const std::string& path) noexcept;

}  // namespace goodsfix::platform
