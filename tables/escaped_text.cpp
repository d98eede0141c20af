#include "tables/escaped_text.h"

namespace goodsfix {

char* WriteEscaped(char* out, format::Bytes bytes) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  for (std::uint8_t b : bytes) {
    if (b >= 0x20 && b < 0x7F && b != '\\') {
      *out++ = static_cast<char>(b);
    } else if (b == '\\') {
      *out++ = '\\';
      *out++ = '\\';
    } else {
      *out++ = '\\';
      *out++ = 'x';
      *out++ = kHexDigits[b >> 4];
      *out++ = kHexDigits[b & 0x0F];
    }
  }
  return out;
}

std::string EscapeText(format::Bytes bytes) {
  std::string text(kEscapedByteMax * bytes.size(), '\0');
  char* end = WriteEscaped(text.data(), bytes);
  text.resize(static_cast<std::size_t>(end - text.data()));
  return text;
}

std::string EscapeText(const std::string& bytes) {
  return EscapeText(format::Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace goodsfix
