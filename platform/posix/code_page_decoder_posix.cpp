// The decoder through iconv. Code page n is iconv's "CP<n>", 65001 its
// "UTF-8".
#include <iconv.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "platform/code_page_decoder.h"

namespace goodsfix::platform {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

constexpr int kUtf8 = 65001;

iconv_t Open(int codePage) {
  const std::string name = codePage == kUtf8 ? "UTF-8" : "CP" + std::to_string(codePage);
  return iconv_open("UTF-8", name.c_str());
}

}  // namespace

int SystemCodePage() noexcept { return kUtf8; }

UsersCodePage UsersAnsiCodePage() {
  // The locale that decides how text is read, as the C library takes it.
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    // An empty variable counts as unset. The first non-empty one ends the search, even when its
    // locale yields 0.
    if (!value || !*value) continue;
    const int codePage = AnsiCodePageOfLocale(value);
    return {codePage, std::string(codePage ? "the Windows code page of the locale " : "the locale ") + value};
  }
  return {0, "the locale C"};  // nothing set: the C library's default
}

struct CodePageDecoder::System {
  iconv_t converter;
};

CodePageDecoder::CodePageDecoder(int codePage) : codePage_(codePage) {
  // Zero and negative numbers never reach iconv_open; they take its error value, so one test
  // covers both failures.
  const iconv_t converter = codePage > 0 ? Open(codePage) : reinterpret_cast<iconv_t>(-1);
  if (converter == reinterpret_cast<iconv_t>(-1))
    throw std::runtime_error("code page " + std::to_string(codePage) + " cannot be decoded on this system");
  system_ = std::make_unique<System>(System{converter});
  asciiAsIs_ = keepsAscii();
}

CodePageDecoder::~CodePageDecoder() { iconv_close(system_->converter); }

bool CodePageDecoder::Supported(int codePage) {
  if (codePage <= 0) return false;
  const iconv_t converter = Open(codePage);
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(converter);
  return true;
}

void CodePageDecoder::appendThroughSystem(std::string& out, const std::uint8_t* bytes, std::size_t n) {
  // Back to the initial state, so that nothing of an earlier call affects this text.
  iconv(system_->converter, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
  std::size_t inLeft = n;
  std::size_t used = out.size();
  // Four output bytes for each input byte and 8 spare: 10 bytes get room for 48. Too little only
  // costs an E2BIG round.
  out.resize(used + 4 * n + 8);
  while (inLeft > 0) {
    // Computed anew each round, because a resize may have moved the buffer.
    char* to = out.data() + used;
    std::size_t toLeft = out.size() - used;
    const std::size_t result = iconv(system_->converter, &in, &inLeft, &to, &toLeft);
    // Counted before the result is looked at: iconv may have converted a good part of the input
    // before it stopped.
    used = out.size() - toLeft;
    if (result != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() + 4 * inLeft + 8);
      continue;
    }
    // EILSEQ or EINVAL: the byte starts nothing this code page defines.
    if (out.size() - used < sizeof kReplacement) out.resize(out.size() + 4 * inLeft + 8);
    // Overwrites three bytes in place, without the terminating zero, so the size of out stays as
    // it is.
    out.replace(used, sizeof kReplacement - 1, kReplacement);
    used += sizeof kReplacement - 1;
    // Only one byte is given up, so decoding resumes at the very next one, and inLeft shrinks,
    // which keeps the loop finite.
    ++in;
    --inLeft;
    iconv(system_->converter, nullptr, nullptr, nullptr, nullptr);
  }
  out.resize(used);
}

}  // namespace goodsfix::platform
