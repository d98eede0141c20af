/*
 * Opens a file and keeps it held until the object is destroyed. On Windows the share mode of the
 * open handle is the hold; on POSIX a lock is taken on the open descriptor. A failure is reported
 * with ADD_FAILURE, which marks the test failed but lets it run on.
 */
#include "tests/support/held_file.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include "platform/win32/windows_api.h"
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace goodsfix::testing {

#ifdef _WIN32

const char* HolderName(Holder holder) {
  return holder == Holder::kNoSharing ? "no sharing" : "sharing reads and writes";
}

bool DeniesReading(Holder holder) { return holder == Holder::kNoSharing; }

HeldFile::HeldFile(const std::string& path, Holder holder) {
  // A share mode of 0 makes every further open fail.
  const DWORD share = holder == Holder::kNoSharing ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE;
  const HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, share, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    ADD_FAILURE() << "cannot hold " << path << ": error " << ::GetLastError();
    return;
  }
  handle_ = handle;
}

HeldFile::~HeldFile() {
  if (handle_) ::CloseHandle(static_cast<HANDLE>(handle_));
}

#else

const char* HolderName(Holder holder) {
  return holder == Holder::kFlock ? "flock" : "fcntl record lock";
}

// Both locks are advisory: a program that does not ask for them can still read.
bool DeniesReading(Holder) { return false; }

HeldFile::HeldFile(const std::string& path, Holder holder) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) {
    ADD_FAILURE() << "cannot open " << path << ": " << std::strerror(errno);
    return;
  }
  bool held = false;
  if (holder == Holder::kFlock) {
    // LOCK_NB, like F_SETLK below, fails at once on a file already locked instead of waiting.
    held = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
  } else {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;  // from the start, l_len 0: the whole file
    held = ::fcntl(fd_, F_SETLK, &lock) == 0;
  }
  if (!held) ADD_FAILURE() << "cannot lock " << path << ": " << std::strerror(errno);
}

HeldFile::~HeldFile() {
  // Closing also drops the lock. An fcntl lock goes earlier if this process closes any other
  // descriptor of the same file.
  if (fd_ >= 0) ::close(fd_);
}

#endif

}  // namespace goodsfix::testing
