/*
 * Tells what the standard streams are connected to and writes raw bytes to standard output.
 * WriteStandardOutput goes past the buffering of std::cout, so text still held there must be
 * flushed first to keep its place.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>

#include "platform/console.h"
#include "platform/files.h"

namespace goodsfix::platform {

// A POSIX terminal takes the locale's encoding, which the texts are in.
void UseConsoleText() noexcept {}

std::ostream& Utf8StandardOutput() { return std::cout; }

bool IsTerminal(StandardStream stream) noexcept {
  return isatty(stream == StandardStream::kOutput ? STDOUT_FILENO : STDERR_FILENO) == 1;
}

bool OutputIsFile() noexcept {
  struct stat info {};
  return fstat(STDOUT_FILENO, &info) == 0 && S_ISREG(info.st_mode);
}

void WriteStandardOutput(const void* data, std::size_t n, TextEncoding) {
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const ssize_t written = write(STDOUT_FILENO, p, n);
    if (written < 0) {
      if (errno == EINTR) continue;
      throw SystemError(errno, "write", "standard output");
    }
    // A write may take only a part: 4 of 10 bytes leave 6 for the next round.
    p += written;
    n -= static_cast<std::size_t>(written);
  }
}

}  // namespace goodsfix::platform
