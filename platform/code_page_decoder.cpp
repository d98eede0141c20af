// The part of the decoder both systems share: text of ASCII bytes alone
// needs no conversion when the code page keeps ASCII as it is.
#include "platform/code_page_decoder.h"

#include <string>

namespace goodsfix::platform {

namespace {

bool AllAscii(const std::uint8_t* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i)
    if (bytes[i] >= 0x80) return false;
  return true;
}

}  // namespace

// Cuts the locale name at its separators, settles the languages that need more than the language
// code, then looks the rest up in a table.
int AnsiCodePageOfLocale(const std::string& locale) {
  // language[_territory][.codeset][@modifier]
  const std::string language = locale.substr(0, locale.find_first_of("_.@"));
  const std::size_t at = locale.find('@');
  const std::string modifier = at == std::string::npos ? "" : locale.substr(at + 1);
  const std::size_t underscore = locale.find('_');
  // Two characters are enough to drop a codeset: "zh_TW.Big5" gives "TW".
  const std::string territory =
      underscore == std::string::npos ? "" : locale.substr(underscore + 1, 2);
  if (language == "sr") return modifier == "latin" ? 1250 : 1251;
  // Plain "zh" and "zh_CN" fall through to 936.
  if (language == "zh") return territory == "TW" || territory == "HK" || territory == "MO" ? 950 : 936;
  static const struct {
    int codePage;
    const char* languages;  // ' ' between, and around
  } kTable[] = {
      {1250, " cs hu pl ro hr sk sl sq bs hsb dsb "},
      {1251, " ru uk be bg mk kk ky tt mn tg ba cv os sah "},
      {1252, " en de fr es it pt nl da sv nb nn no fi is ca eu gl af ga gd fo ms id sw fy lb oc wa br rm "},
      {1253, " el "},
      {1254, " tr az uz "},
      {1255, " he yi "},
      {1256, " ar fa ur "},
      {1257, " et lv lt "},
      {1258, " vi "},
      {874, " th "},
      {932, " ja "},
      {949, " ko "},
  };
  if (language.empty()) return 0;
  for (const auto& entry : kTable) {
    // The spaces make this a whole-word match, so "s" does not match inside "sk", and "C" or
    // "POSIX" finds nothing.
    if (std::string(entry.languages).find(" " + language + " ") != std::string::npos) return entry.codePage;
  }
  return 0;
}

// Decodes bytes 1 to 127 and compares the result with the input. It calls the system converter
// directly because appendUtf8 could take its shortcut and prove nothing.
bool CodePageDecoder::keepsAscii() {
  std::uint8_t ascii[0x7F];
  for (std::size_t i = 0; i < sizeof ascii; ++i) ascii[i] = static_cast<std::uint8_t>(i + 1);
  std::string decoded;
  appendThroughSystem(decoded, ascii, sizeof ascii);
  return decoded == std::string(reinterpret_cast<const char*>(ascii), sizeof ascii);
}

void CodePageDecoder::appendUtf8(std::string& out, const std::uint8_t* bytes, std::size_t n) {
  // One byte of 0x80 or above sends the whole text to the converter, since in a double-byte code
  // page the byte after it may look like ASCII.
  if (asciiAsIs_ && AllAscii(bytes, n)) out.append(reinterpret_cast<const char*>(bytes), n);
  else appendThroughSystem(out, bytes, n);
}

}  // namespace goodsfix::platform
