// Win32 implementation of the platform file layer.
//
// Paths are ANSI strings and go to the ...A functions unchanged, so the
// system converts them with the ANSI code page. Exclusive opens are opens
// with no sharing at all: a second open of the file, by anyone, fails with
// ERROR_SHARING_VIOLATION until the holder closes it. SystemError codes are
// GetLastError() values.
//
// A file we create is opened with the right to delete it, and is renamed
// and deleted through its own handle: as nobody else may delete or rename a
// file we hold without sharing the right to, its name stays ours for as long
// as we hold it.
#include "platform/win32/windows_api.h"

#include <atomic>
#include <cstdio>
#include <vector>

#include "platform/directory.h"
#include "platform/faults.h"
#include "platform/files.h"
#include "platform/interrupt.h"
#include "platform/paths.h"
#include "platform/read_faults.h"

namespace goodsfix::platform {

namespace {

int LastError() { return static_cast<int>(::GetLastError()); }

// ReadFile and WriteFile take at most a DWORD per call.
DWORD Chunk(std::size_t n) {
  constexpr std::size_t kMax = 1u << 30;
  return static_cast<DWORD>(n < kMax ? n : kMax);
}

std::uint64_t Position(HANDLE handle, const std::string& path) {
  LARGE_INTEGER zero{}, position{};
  if (!::SetFilePointerEx(handle, zero, &position, FILE_CURRENT)) {
    throw SystemError(LastError(), "seek", path);
  }
  return static_cast<std::uint64_t>(position.QuadPart);
}

void MoveTo(HANDLE handle, std::uint64_t offset, const std::string& path) {
  LARGE_INTEGER target{};
  target.QuadPart = static_cast<LONGLONG>(offset);
  if (!::SetFilePointerEx(handle, target, nullptr, FILE_BEGIN)) {
    throw SystemError(LastError(), "seek", path);
  }
}

// An ANSI name as the system reads it; empty when it cannot.
std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int size = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0);
  if (size <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
  return wide;
}

FileId IdOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return FileId{info.dwVolumeSerialNumber,
                (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

// Only a file on a disk is a file: the names of devices ("NUL", "COM1"),
// pipes and consoles are refused.
bool OnDisk(HANDLE handle) { return ::GetFileType(handle) == FILE_TYPE_DISK; }

DWORD ShareMode(Sharing sharing) {
  switch (sharing) {
    case Sharing::kShared: return FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    case Sharing::kDenyWrite: return FILE_SHARE_READ;
    case Sharing::kExclusive: break;
  }
  return 0;
}

}  // namespace

std::string SystemErrorText(int code) {
  if (code == 0) return {};
  if (code == kNotRegularFile) return "Not a regular file (a device, pipe or console)";
  char buffer[1024];
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
      static_cast<DWORD>(code), 0, buffer, sizeof buffer, nullptr);
  std::string result(buffer, length);
  while (!result.empty() &&
         (static_cast<unsigned char>(result.back()) <= 32 || result.back() == '.')) {
    result.pop_back();
  }
  return result;
}

bool SystemError::diskFull() const {
  return code_ == ERROR_DISK_FULL || code_ == ERROR_HANDLE_DISK_FULL;
}

bool SystemError::heldByAnother() const {
  return code_ == ERROR_SHARING_VIOLATION || code_ == ERROR_LOCK_VIOLATION;
}

File File::Open(const std::string& path, OpenMode mode, Sharing sharing) {
  const bool creates = mode == OpenMode::kCreate || mode == OpenMode::kCreateNew;
  Checkpoint(creates ? step::kCreate : step::kOpen, path);
  DWORD access = GENERIC_READ;
  DWORD disposition = OPEN_EXISTING;
  if (mode != OpenMode::kRead) access |= GENERIC_WRITE;
  // The system refuses an open that conflicts with a holder's sharing before
  // it truncates, so a held file is never emptied here.
  if (mode == OpenMode::kCreate) disposition = CREATE_ALWAYS;
  // CREATE_NEW fails on any name that exists, a link included.
  if (mode == OpenMode::kCreateNew) {
    disposition = CREATE_NEW;
    access |= DELETE;
  }
  File file;
  file.path_ = path;
  HANDLE handle = ::CreateFileA(path.c_str(), access, ShareMode(sharing), nullptr, disposition,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    throw SystemError(LastError(), creates ? "create" : "open", path);
  }
  file.handle_ = handle;
  if (!OnDisk(handle)) {
    if (mode == OpenMode::kCreateNew) file.remove();
    throw SystemError(kNotRegularFile, creates ? "create" : "open", path);
  }
  return file;
}

File::File(File&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
  other.handle_ = nullptr;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (handle_) ::CloseHandle(handle_);
    handle_ = other.handle_;
    path_ = std::move(other.path_);
    other.handle_ = nullptr;
  }
  return *this;
}

File::~File() {
  if (handle_) ::CloseHandle(handle_);
}

bool File::isOpen() const { return handle_ != nullptr; }

FileId File::id() const {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle_, &info)) throw SystemError(LastError(), "stat", path_);
  return IdOf(info);
}

std::size_t File::read(void* buffer, std::size_t n) {
  auto* out = static_cast<char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    ThrowIfInterrupted();
    DWORD got = 0;
    if (!::ReadFile(handle_, out + done, Chunk(n - done), &got, nullptr)) {
      throw SystemError(LastError(), "read", path_);
    }
    if (got == 0) break;
    done += got;
  }
  return done;
}

std::size_t File::readAt(std::uint64_t offset, void* buffer, std::size_t n) {
  if (const int fault = InjectedReadFault(path_, offset, n)) throw SystemError(fault, "read", path_);
  const std::uint64_t position = Position(handle_, path_);
  MoveTo(handle_, offset, path_);
  std::size_t done = 0;
  try {
    done = read(buffer, n);
  } catch (...) {
    MoveTo(handle_, position, path_);
    throw;
  }
  MoveTo(handle_, position, path_);
  return done;
}

void File::write(const void* buffer, std::size_t n) {
  Checkpoint(step::kWrite, path_);
  const auto* in = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    ThrowIfInterrupted();
    DWORD put = 0;
    if (!::WriteFile(handle_, in + done, Chunk(n - done), &put, nullptr)) {
      throw SystemError(LastError(), "write", path_);
    }
    if (put == 0) throw SystemError(ERROR_DISK_FULL, "write", path_);
    done += put;
  }
}

void File::writeAt(std::uint64_t offset, const void* buffer, std::size_t n) {
  Checkpoint(step::kWrite, path_);
  const std::uint64_t position = Position(handle_, path_);
  MoveTo(handle_, offset, path_);
  const auto* in = static_cast<const char*>(buffer);
  std::size_t done = 0;
  while (done < n) {
    ThrowIfInterrupted();
    DWORD put = 0;
    const BOOL ok = ::WriteFile(handle_, in + done, Chunk(n - done), &put, nullptr);
    if (!ok || put == 0) {
      const int error = ok ? ERROR_DISK_FULL : LastError();
      MoveTo(handle_, position, path_);
      throw SystemError(error, "write", path_);
    }
    done += put;
  }
  MoveTo(handle_, position, path_);
}

void File::seek(std::uint64_t offset) { MoveTo(handle_, offset, path_); }

std::uint64_t File::size() const {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(handle_, &size)) throw SystemError(LastError(), "stat", path_);
  return static_cast<std::uint64_t>(size.QuadPart);
}

void File::truncate(std::uint64_t length) {
  const std::uint64_t position = Position(handle_, path_);
  MoveTo(handle_, length, path_);
  const bool ok = ::SetEndOfFile(handle_);
  const int error = LastError();
  MoveTo(handle_, position, path_);
  if (!ok) throw SystemError(error, "truncate", path_);
}

void File::sync() {
  Checkpoint(step::kSync, path_);
  if (!::FlushFileBuffers(handle_)) throw SystemError(LastError(), "sync", path_);
}

void File::close() {
  if (!handle_) return;
  HANDLE handle = handle_;
  handle_ = nullptr;
  if (!::CloseHandle(handle)) throw SystemError(LastError(), "close", path_);
}

void File::rename(const std::string& target, bool replace) {
  Checkpoint(step::kRename, path_);
  std::wstring name = Wide(AbsolutePath(target));
  if (name.empty()) throw SystemError(ERROR_INVALID_NAME, "rename", path_);
  std::vector<char> bytes(sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t));
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(bytes.data());
  info->ReplaceIfExists = replace ? TRUE : FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::copy(name.begin(), name.end(), info->FileName);
  if (!::SetFileInformationByHandle(handle_, FileRenameInfo, info,
                                    static_cast<DWORD>(bytes.size()))) {
    throw SystemError(LastError(), "rename", path_);
  }
  path_ = target;
}

void File::renameTo(const std::string& target) { rename(target, true); }
void File::renameToNew(const std::string& target) { rename(target, false); }

bool File::remove() noexcept {
  if (!handle_) return false;
  // Its one member is named DeleteFile, which <windows.h> renames.
  FILE_DISPOSITION_INFO disposition{TRUE};
  const bool removed =
      InjectedFault(step::kDelete, path_) == 0 &&
      ::SetFileInformationByHandle(handle_, FileDispositionInfo, &disposition, sizeof disposition);
  ::CloseHandle(handle_);
  handle_ = nullptr;
  return removed;
}

bool RemoveLeftover(const std::string& path) {
  Checkpoint(step::kDelete, path);
  // The name itself, not what a link leads to; nobody else may hold it.
  HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_READ | DELETE, 0, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const int error = LastError();
    if (error == ERROR_FILE_NOT_FOUND) return false;
    throw SystemError(error, "create", path);
  }
  BY_HANDLE_FILE_INFORMATION info{};
  const bool plain = ::GetFileInformationByHandle(handle, &info) && OnDisk(handle) &&
                     !(info.dwFileAttributes &
                       (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
                     info.nNumberOfLinks == 1;
  // Its one member is named DeleteFile, which <windows.h> renames.
  FILE_DISPOSITION_INFO disposition{TRUE};
  const bool deleted = plain && ::SetFileInformationByHandle(handle, FileDispositionInfo,
                                                             &disposition, sizeof disposition);
  const int error = !plain ? ERROR_FILE_EXISTS : deleted ? 0 : LastError();
  ::CloseHandle(handle);
  if (!deleted) throw SystemError(error, plain ? "delete" : "create", path);
  return true;
}

int NotAFileReason(const std::string& path) {
  if (path.empty()) return ERROR_PATH_NOT_FOUND;
  // No access asked for: a file held without sharing can still be looked at.
  HANDLE handle = ::CreateFileA(path.c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return 0;  // nothing there (yet)
  BY_HANDLE_FILE_INFORMATION info{};
  int reason = 0;
  if (!OnDisk(handle)) {
    reason = kNotRegularFile;
  } else if (::GetFileInformationByHandle(handle, &info) &&
             (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    reason = ERROR_ACCESS_DENIED;
  }
  ::CloseHandle(handle);
  return reason;
}

bool FileExists(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsRegularFile(const std::string& path) {
  return FileExists(path) && NotAFileReason(path) == 0;
}

bool PathExists(const std::string& path) {
  return !path.empty() && ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsDirectory(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void DeleteFile(const std::string& path) {
  Checkpoint(step::kDelete, path);
  if (!::DeleteFileA(path.c_str())) throw SystemError(LastError(), "delete", path);
}

bool DeleteFileQuietly(const std::string& path) noexcept {
  return !path.empty() && ::DeleteFileA(path.c_str());
}

void CopyFile(const std::string& from, const std::string& to) {
  if (CurrentFaultInjector()) {
    // Through File, so that a test's injected open and write faults apply
    // exactly as they do on every other system.
    File source = File::Open(from, OpenMode::kRead);
    File target = File::Open(to, OpenMode::kCreate);
    std::vector<char> buffer(1 << 20);
    while (std::size_t got = source.read(buffer.data(), buffer.size())) {
      target.write(buffer.data(), got);
    }
    target.close();
    return;
  }
  if (!::CopyFileA(from.c_str(), to.c_str(), FALSE)) {
    const int error = LastError();
    // The system does not say which side failed: the source, when it cannot
    // be opened for reading as the copy opens it, else the target.
    HANDLE source = ::CreateFileA(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (source == INVALID_HANDLE_VALUE) throw SystemError(error, "copy", from);
    ::CloseHandle(source);
    throw SystemError(error, "copy", to);
  }
  // The system copies the attributes too; a copy of a read-only table must
  // still be a file we can write, as a copy is everywhere else.
  const DWORD attributes = ::GetFileAttributesA(to.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
      !::SetFileAttributesA(to.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY})) {
    throw SystemError(LastError(), "copy", to);
  }
}

void RenameFile(const std::string& from, const std::string& to) {
  Checkpoint(step::kRename, from);
  if (!::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    throw SystemError(LastError(), "rename", from);
  }
}

std::string AbsolutePath(const std::string& path) {
  const std::string input = path.empty() ? "." : path;
  std::vector<char> buffer(MAX_PATH);
  for (;;) {
    const DWORD length = ::GetFullPathNameA(input.c_str(), static_cast<DWORD>(buffer.size()),
                                            buffer.data(), nullptr);
    if (length == 0) throw SystemError(LastError(), "absolute path", path);
    if (length < buffer.size()) return std::string(buffer.data(), length);
    buffer.resize(length + 1);
  }
}

std::optional<NameLimit> ExceededNameLimit(const std::string& path) {
  // The ANSI functions take a name of MAX_PATH characters with its
  // terminating NUL, as given and in its absolute form alike.
  constexpr std::size_t kLimit = MAX_PATH - 1;
  const std::wstring wide = Wide(path);
  std::size_t length = wide.size();
  if (!wide.empty()) {
    const DWORD full = ::GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (full > 0 && full - 1 > length) length = full - 1;  // full counts the NUL
  }
  if (length > kLimit) return NameLimit{NameLimit::Counts::kPathCharacters, kLimit, length};
  return std::nullopt;
}

namespace {

bool FileIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION* info) {
  // No access rights asked for: only the identity is read, and a file held
  // open without sharing can still be compared.
  HANDLE handle = ::CreateFileA(path.c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool ok = ::GetFileInformationByHandle(handle, info);
  ::CloseHandle(handle);
  return ok;
}

bool SameIdentity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
         a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// Two files still to be created are one when they have the same name, in
// the file system's sense of letter case, in the same folder.
bool SameFolderAndName(const std::string& a, const std::string& b) {
  std::string fa, fb;
  try {
    fa = AbsolutePath(a);
    fb = AbsolutePath(b);
  } catch (const SystemError&) {
    return false;
  }
  const std::string folderA = FolderPart(fa), folderB = FolderPart(fb);
  if (folderA.empty() || folderB.empty()) return false;
  const std::wstring na = Wide(NamePart(fa)), nb = Wide(NamePart(fb));
  if (na.empty() || nb.empty() ||
      ::CompareStringOrdinal(na.data(), static_cast<int>(na.size()), nb.data(),
                             static_cast<int>(nb.size()), TRUE) != CSTR_EQUAL) {
    return false;
  }
  BY_HANDLE_FILE_INFORMATION ia{}, ib{};
  return FileIdentity(folderA, &ia) && FileIdentity(folderB, &ib) &&
         SameIdentity(ia, ib);
}

}  // namespace

std::optional<FileId> PathFileId(const std::string& path) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (path.empty() || !FileIdentity(path, &info)) return std::nullopt;
  return IdOf(info);
}

bool SameFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  BY_HANDLE_FILE_INFORMATION ia{}, ib{};
  const bool knownA = FileIdentity(a, &ia);
  const bool knownB = FileIdentity(b, &ib);
  if (knownA && knownB) return SameIdentity(ia, ib);
  if (knownA || knownB) return false;
  return SameFolderAndName(a, b);
}

std::string LongPathName(const std::string& path) {
  const std::wstring wide = Wide(path);
  if (wide.empty()) return path;
  std::wstring full(MAX_PATH + 1, L'\0');
  for (;;) {
    const DWORD length =
        ::GetLongPathNameW(wide.c_str(), full.data(), static_cast<DWORD>(full.size()));
    if (length == 0) return path;
    if (length < full.size()) {
      full.resize(length);
      break;
    }
    full.resize(length + 1);
  }
  const int wideLength = static_cast<int>(full.size());
  BOOL lossy = FALSE;
  const int size = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, full.data(), wideLength,
                                         nullptr, 0, nullptr, &lossy);
  if (size <= 0 || lossy) return path;
  std::string ansi(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, full.data(), wideLength, ansi.data(), size,
                        nullptr, &lossy);
  return lossy ? path : ansi;
}

// Links of the POSIX kind are not followed here: a path is its own file.
std::string FinalPath(const std::string& path) { return path; }

// The file system keeps its own directory entries consistent; there is
// nothing to flush.
void SyncDirectory(const std::string& directory) { Checkpoint(step::kSync, directory); }

std::string TemporaryFolder() {
  char base[MAX_PATH + 1];
  const DWORD length = ::GetTempPathA(sizeof base, base);
  if (length == 0 || length > MAX_PATH) throw SystemError(LastError(), "temp path", "");
  std::string folder(base, length);
  if (folder.size() > 3 && IsFolderSeparator(folder.back())) folder.pop_back();
  return folder;
}

std::string MakeTempDirectory(const std::string& prefix) {
  const std::string folder = TemporaryFolder();
  const std::string base = JoinPath(folder, "");
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const unsigned long long stamp = (static_cast<unsigned long long>(::GetCurrentProcessId())
                                      << 32) ^ ::GetTickCount64() ^ (counter++ * 2654435761u);
    char name[32];
    std::snprintf(name, sizeof name, "%012llx", stamp & 0xFFFFFFFFFFFFull);
    const std::string path = base + prefix + name;
    if (::CreateDirectoryA(path.c_str(), nullptr)) return path;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) {
      throw SystemError(LastError(), "create folder", path);
    }
  }
  throw SystemError(ERROR_ALREADY_EXISTS, "create folder", base + prefix);
}

void RemoveTree(const std::string& path) noexcept {
  if (path.empty()) return;
  const DWORD attributes = ::GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return;
  if (attributes & FILE_ATTRIBUTE_READONLY) {
    ::SetFileAttributesA(path.c_str(), attributes & ~DWORD{FILE_ATTRIBUTE_READONLY});
  }
  if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    ::DeleteFileA(path.c_str());
    return;
  }
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    // A junction or a link to a folder: only the link goes, never what it
    // leads to.
    ::RemoveDirectoryA(path.c_str());
    return;
  }
  try {
    for (const DirectoryEntry& entry : ListDirectory(path)) RemoveTree(JoinPath(path, entry.name));
  } catch (const SystemError&) {
    // Unreadable: RemoveDirectory below fails and leaves it.
  }
  ::RemoveDirectoryA(path.c_str());
}

}  // namespace goodsfix::platform
