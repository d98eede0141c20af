// System error codes for tests that inject a failure (FaultInjector) or
// expect one: errno values on POSIX, GetLastError() values on Windows, so
// that SystemError::diskFull(), SystemErrorText() and the engine's mapping
// of codes see what the system itself would report.
#pragma once

#ifdef _WIN32
#include <winerror.h>
#else
#include <cerrno>
#endif

namespace goodsfix::testing {

#ifdef _WIN32
inline constexpr int kNoSuchFile = ERROR_FILE_NOT_FOUND;
inline constexpr int kNoSuchFolder = ERROR_PATH_NOT_FOUND;  // a folder on the way is missing
inline constexpr int kAccessDenied = ERROR_ACCESS_DENIED;
inline constexpr int kDiskFull = ERROR_DISK_FULL;
inline constexpr int kIoError = ERROR_WRITE_FAULT;
inline constexpr int kHeldByAnother = ERROR_SHARING_VIOLATION;  // an exclusive open refused
inline constexpr int kFileExists = ERROR_FILE_EXISTS;
#else
inline constexpr int kNoSuchFile = ENOENT;
inline constexpr int kNoSuchFolder = ENOENT;
inline constexpr int kAccessDenied = EACCES;
inline constexpr int kDiskFull = ENOSPC;
inline constexpr int kIoError = EIO;
inline constexpr int kHeldByAnother = EWOULDBLOCK;
inline constexpr int kFileExists = EEXIST;
#endif

}  // namespace goodsfix::testing
