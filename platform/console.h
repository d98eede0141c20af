// The console pxtool writes to.
//
// pxtool's messages and paths are text in the system's code page (UTF-8 on
// POSIX, the ANSI code page on Windows); a CSV dump is UTF-8. A Windows
// console shows bytes in its own output code page (the OEM one, 866 for
// Russian), so text written to it as bytes comes out garbled: there it is
// written as UTF-16 through the console's own functions instead, which show
// it right whatever the console's code page, and the console's settings are
// never changed. A file or a pipe gets the bytes as written.
#pragma once

#include <cstddef>
#include <iosfwd>

namespace goodsfix::platform {

// Sends what the program writes to std::cout and std::cerr (text in the
// system's code page) to a console as the console's own text, on Windows
// where the stream is a console. Does nothing elsewhere. Call once, before
// anything is written.
void UseConsoleText() noexcept;

// The stream for UTF-8 text (JSON, say) to standard output: std::cout,
// except on a Windows console, where a stream of its own writes it as the
// console's own text (std::cout is flushed before each write to it).
std::ostream& Utf8StandardOutput();

enum class StandardStream { kOutput, kError };

// True when the stream goes to a terminal (a console on Windows), not to a
// file or a pipe.
bool IsTerminal(StandardStream stream) noexcept;

// True when standard output goes to a file on a disk (not a terminal, a
// pipe or a device).
bool OutputIsFile() noexcept;

// Whether the system's programs expect a UTF-8 text file to start with a
// byte order mark to tell it from one in the ANSI code page (Windows:
// Excel, Notepad of old, more).
#ifdef _WIN32
inline constexpr bool kUtf8FilesNeedByteOrderMark = true;
#else
inline constexpr bool kUtf8FilesNeedByteOrderMark = false;
#endif

enum class TextEncoding {
  kSystem,  // the system's code page
  kUtf8,
};

// Writes all n bytes to standard output: to a file or a pipe exactly as
// given, with no line-end translation; to a Windows console as text in
// encoding. Throws SystemError.
void WriteStandardOutput(const void* data, std::size_t n, TextEncoding encoding = TextEncoding::kSystem);

}  // namespace goodsfix::platform
