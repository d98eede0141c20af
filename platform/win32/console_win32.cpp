// Text for a console goes to it as UTF-16 through WriteConsoleW: the
// console then shows it right whatever its output code page, which is
// never changed. Anything else (a file, a pipe) gets the bytes.
#include "platform/win32/windows_api.h"

#include <cstring>
#include <iostream>
#include <streambuf>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"

namespace goodsfix::platform {

namespace {

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

// How many of the n bytes of text in code page cp make whole characters:
// a character cut short at the end (the lead byte of a double-byte code
// page, an unfinished UTF-8 sequence) is left out.
std::size_t WholeCharacters(const char* text, std::size_t n, UINT cp) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  if (cp == CP_UTF8) {
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
      const unsigned char b = byte(n - back);
      if ((b & 0xC0) == 0x80) continue;  // a continuation byte
      const std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
      return length > back ? n - back : n;
    }
    return n;
  }
  CPINFO info{};
  if (!GetCPInfo(cp, &info) || info.MaxCharSize < 2) return n;
  std::size_t i = 0;
  std::size_t whole = 0;
  while (i < n) {
    whole = i;
    i += IsDBCSLeadByteEx(cp, byte(i)) ? 2 : 1;
  }
  return i == n ? n : whole;
}

// Writes the n bytes of text in code page cp to the console. Throws
// SystemError.
void WriteConsoleText(HANDLE console, const char* text, std::size_t n, UINT cp) {
  if (n == 0) return;
  const int length = static_cast<int>(n);
  std::vector<wchar_t> wide(n);
  const int units = MultiByteToWideChar(cp, 0, text, length, wide.data(), length);
  if (units <= 0) throw SystemError(static_cast<int>(GetLastError()), "write", "console");
  const wchar_t* p = wide.data();
  DWORD left = static_cast<DWORD>(units);
  while (left > 0) {
    // Older consoles take at most 64 KB in one call.
    const DWORD chunk = left > 8192 ? 8192 : left;
    DWORD written = 0;
    if (!WriteConsoleW(console, p, chunk, &written, nullptr) || written == 0)
      throw SystemError(static_cast<int>(GetLastError()), "write", "console");
    p += written;
    left -= written;
  }
}

// The buffer behind a stream on a console: text in code page cp, written
// as the console's own text whenever the stream is flushed.
class ConsoleBuffer : public std::streambuf {
 public:
  ConsoleBuffer(HANDLE console, UINT cp) : console_(console), cp_(cp) {
    setp(buffer_, buffer_ + sizeof buffer_);
  }

 protected:
  int_type overflow(int_type c) override {
    if (flush() != 0) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }

  int sync() override { return flush(); }

 private:
  int flush() {
    const auto n = static_cast<std::size_t>(pptr() - pbase());
    const std::size_t whole = WholeCharacters(pbase(), n, cp_);
    int status = 0;
    try {
      WriteConsoleText(console_, pbase(), whole, cp_);
    } catch (const SystemError&) {
      status = -1;
    }
    // What is left of a character cut short waits for the rest.
    std::memmove(buffer_, pbase() + whole, n - whole);
    setp(buffer_, buffer_ + sizeof buffer_);
    pbump(static_cast<int>(n - whole));
    return status;
  }

  HANDLE console_;
  UINT cp_;
  char buffer_[4096];
};

void UseConsoleFor(std::ostream& stream, DWORD which) {
  const HANDLE handle = GetStdHandle(which);
  if (!IsConsole(handle)) return;
  stream.flush();
  // Never freed: the streams are flushed through it at exit.
  stream.rdbuf(new ConsoleBuffer(handle, CP_ACP));
}

}  // namespace

void UseConsoleText() noexcept {
  try {
    UseConsoleFor(std::cout, STD_OUTPUT_HANDLE);
    UseConsoleFor(std::cerr, STD_ERROR_HANDLE);
  } catch (...) {
    // Out of memory at start: the streams stay as they were.
  }
}

std::ostream& Utf8StandardOutput() {
  const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  if (!IsConsole(handle)) return std::cout;
  // Never freed, as std::cout's own buffer; std::cout is flushed before
  // each write to it, so the two keep their order.
  static std::ostream* const utf8 = [handle] {
    auto* stream = new std::ostream(new ConsoleBuffer(handle, CP_UTF8));
    stream->tie(&std::cout);
    return stream;
  }();
  return *utf8;
}

bool IsTerminal(StandardStream stream) noexcept {
  return IsConsole(GetStdHandle(stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE));
}

bool OutputIsFile() noexcept {
  const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_DISK;
}

void WriteStandardOutput(const void* data, std::size_t n, TextEncoding encoding) {
  const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  const char* p = static_cast<const char*>(data);
  if (IsConsole(handle)) {
    std::cout.flush();  // what went before through the stream comes first
    WriteConsoleText(handle, p, n, encoding == TextEncoding::kUtf8 ? CP_UTF8 : CP_ACP);
    return;
  }
  while (n > 0) {
    const DWORD chunk = n > 0x10000000u ? 0x10000000u : static_cast<DWORD>(n);
    DWORD written = 0;
    if (!WriteFile(handle, p, chunk, &written, nullptr) || written == 0)
      throw SystemError(static_cast<int>(GetLastError()), "write", "standard output");
    p += written;
    n -= written;
  }
}

}  // namespace goodsfix::platform
