// Decodes text stored in a code page to UTF-8 through the system's own
// converter: iconv on POSIX, the code-page functions on Windows.
//
// A byte or byte sequence the code page leaves undefined becomes U+FFFD.
// (Windows gives such single bytes the C1 control of the same number; they
// are written as U+FFFD too, so that both systems give the same text.)
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace goodsfix::platform {

// The code page of paths and of the system's messages: 65001 (UTF-8) on
// POSIX, the ANSI code page on Windows.
int SystemCodePage() noexcept;

// The code page Windows programs of the user's language write their text
// in, and where that comes from.
struct UsersCodePage {
  int codePage = 0;    // 0: none known
  // "the system's ANSI code page", "the Windows code page of the locale
  // ru_RU.UTF-8"; for none, "the locale C".
  std::string source;
};
// On Windows the system's ANSI code page. On POSIX the Windows ANSI code
// page of the language of the user's locale (LC_ALL, else LC_CTYPE, else
// LANG), none for the C locale or a language not known here.
UsersCodePage UsersAnsiCodePage();
// The Windows ANSI code page of a POSIX locale name ("ru_RU.UTF-8" gives
// 1251, "sr_RS@latin" 1250, "de_DE" 1252); 0 for "C", "POSIX" and
// languages not known here.
int AnsiCodePageOfLocale(const std::string& locale);

class CodePageDecoder {
 public:
  // Throws std::runtime_error when the system cannot decode codePage.
  explicit CodePageDecoder(int codePage);
  ~CodePageDecoder();
  CodePageDecoder(const CodePageDecoder&) = delete;
  CodePageDecoder& operator=(const CodePageDecoder&) = delete;

  // True when the system can decode codePage.
  static bool Supported(int codePage);

  int codePage() const { return codePage_; }
  // Appends the n bytes, decoded, to out. Allocates nothing once out has
  // room for four bytes per byte decoded.
  void appendUtf8(std::string& out, const std::uint8_t* bytes, std::size_t n);

 private:
  struct System;
  void appendThroughSystem(std::string& out, const std::uint8_t* bytes, std::size_t n);
  bool keepsAscii();

  int codePage_;
  std::unique_ptr<System> system_;
  bool asciiAsIs_ = false;  // bytes below 0x80 are ASCII in this code page
};

}  // namespace goodsfix::platform
