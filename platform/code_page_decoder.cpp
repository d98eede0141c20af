// The part of the decoder both systems share: text of ASCII bytes alone
// needs no conversion when the code page keeps ASCII as it is.
#include "platform/code_page_decoder.h"

namespace goodsfix::platform {

namespace {

bool AllAscii(const std::uint8_t* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (bytes[i] >= 0x80) return false;
  return true;
}

}  // namespace

bool CodePageDecoder::keepsAscii() {
  std::uint8_t ascii[0x7F];
  for (std::size_t i = 0; i < sizeof ascii; ++i) ascii[i] = static_cast<std::uint8_t>(i + 1);
  std::string decoded;
  appendThroughSystem(decoded, ascii, sizeof ascii);
  return decoded == std::string(reinterpret_cast<const char*>(ascii), sizeof ascii);
}

void CodePageDecoder::appendUtf8(std::string& out, const std::uint8_t* bytes, std::size_t n) {
  if (asciiAsIs_ && AllAscii(bytes, n)) out.append(reinterpret_cast<const char*>(bytes), n);
  else appendThroughSystem(out, bytes, n);
}

}  // namespace goodsfix::platform
