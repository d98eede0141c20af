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
