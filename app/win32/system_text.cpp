/*
 * Converts between UTF-16 and byte strings through two helpers, each calling the system twice:
 * once to measure the result, once to fill it. Only the path conversion checks that nothing was
 * lost and throws if something was; the others accept whatever the system substitutes.
 */
#include "app/win32/system_text.h"

#include "platform/win32/windows_api.h"

#include "app/rules/messages.h"
#include "tables/error.h"

namespace goodsfix::app {

namespace {

std::wstring Widen(UINT codePage, const char* bytes, int size) {
  // The system call rejects a length of zero, so empty input returns here.
  if (size == 0) return {};
  const int length = MultiByteToWideChar(codePage, 0, bytes, size, nullptr, 0);
  // The size is passed explicitly, so the length counts no terminator: the UTF-8 bytes D0 96 give
  // a length of 1.
  std::wstring text(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, bytes, size, text.data(), length);
  return text;
}

// flags and usedDefault: as WideCharToMultiByte takes them (CP_UTF8 takes
// neither).
std::string Narrow(const std::wstring& text, DWORD flags, BOOL* usedDefault,
                   UINT codePage = CP_ACP) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(codePage, flags, text.data(), size, nullptr, 0, nullptr, usedDefault);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(codePage, flags, text.data(), size, bytes.data(), length, nullptr,
                      usedDefault);
  return bytes;
}

}  // namespace

std::wstring FromAnsi(const std::string& bytes) {
  return Widen(CP_ACP, bytes.data(), static_cast<int>(bytes.size()));
}

// Under a UTF-8 code page the system rejects both the no-best-fit flag and the usedDefault
// pointer, hence the early return.
std::string ToAnsiPath(const std::wstring& path) {
  // A system whose ANSI code page is UTF-8 holds every character.
  if (GetACP() == CP_UTF8) return Narrow(path, 0, nullptr);
  BOOL usedDefault = FALSE;
  // No best fit: "ő" must not quietly become "o" and name another file.
  std::string bytes = Narrow(path, WC_NO_BEST_FIT_CHARS, &usedDefault);
  // Converting back catches a change that usedDefault did not report. The error's own text is
  // narrowed without the strict flag, so it can still be built.
  if (usedDefault || FromAnsi(bytes) != path)
    throw Error(PathOutsideCodePageError(Narrow(path, 0, nullptr), GetACP()));
  return bytes;
}

std::wstring FromUtf8(std::u8string_view text) {
  return Widen(CP_UTF8, reinterpret_cast<const char*>(text.data()),
               static_cast<int>(text.size()));
}

std::wstring FromUtf8(const std::string& bytes) {
  return Widen(CP_UTF8, bytes.data(), static_cast<int>(bytes.size()));
}

std::string ToUtf8(const std::wstring& text) { return Narrow(text, 0, nullptr, CP_UTF8); }

}  // namespace goodsfix::app
