// The decoder through MultiByteToWideChar and WideCharToMultiByte.
#include "platform/win32/windows_api.h"

#include <stdexcept>
#include <vector>

#include "platform/code_page_decoder.h"

namespace goodsfix::platform {

int SystemCodePage() noexcept { return static_cast<int>(GetACP()); }

UsersCodePage UsersAnsiCodePage() { return {static_cast<int>(GetACP()), "the system's ANSI code page"}; }

struct CodePageDecoder::System {
  std::vector<wchar_t> wide;  // reused for every value
};

CodePageDecoder::CodePageDecoder(int codePage) : codePage_(codePage) {
  if (!Supported(codePage))
    throw std::runtime_error("code page " + std::to_string(codePage) + " cannot be decoded on this system");
  // appendThroughSystem works in this buffer, so it must exist before anything is decoded.
  system_ = std::make_unique<System>();
  asciiAsIs_ = keepsAscii();
}

CodePageDecoder::~CodePageDecoder() = default;

bool CodePageDecoder::Supported(int codePage) {
  // The range is checked before the cast, which would turn a negative number into a large one.
  // Zero is refused because Windows takes it as the default ANSI code page.
  return codePage > 0 && codePage <= 0xFFFF && IsValidCodePage(static_cast<UINT>(codePage)) != 0;
}

void CodePageDecoder::appendThroughSystem(std::string& out, const std::uint8_t* bytes, std::size_t n) {
  // MultiByteToWideChar fails on a length of 0, which would make empty text throw below.
  if (n == 0) return;
  const auto cp = static_cast<UINT>(codePage_);
  const auto length = static_cast<int>(n);
  const char* text = reinterpret_cast<const char*>(bytes);
  if (system_->wide.size() < n) system_->wide.resize(n);
  const int units = MultiByteToWideChar(cp, 0, text, length, system_->wide.data(), length);
  if (units <= 0) throw std::runtime_error("code page " + std::to_string(codePage_) + ": text cannot be decoded");
  // UTF-8 is left out because U+0080 to U+009F can be properly encoded characters there.
  for (int i = 0; i < units && cp != CP_UTF8; ++i) {
    wchar_t& c = system_->wide[static_cast<std::size_t>(i)];
    if (c >= 0x80 && c <= 0x9F) c = 0xFFFD;  // an undefined byte, as iconv sees it
  }
  const std::size_t used = out.size();
  // One UTF-16 unit takes at most 3 bytes in UTF-8, and a surrogate pair takes 4 for its two
  // units. The surplus is cut off afterwards: a single U+00E9 gets 3 bytes and keeps 2.
  out.resize(used + 3 * static_cast<std::size_t>(units));
  const int written = WideCharToMultiByte(CP_UTF8, 0, system_->wide.data(), units, out.data() + used,
                                          3 * units, nullptr, nullptr);
  out.resize(used + static_cast<std::size_t>(written > 0 ? written : 0));
}

}  // namespace goodsfix::platform
