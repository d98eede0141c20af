#include "tables/format/code_page.h"

#include <algorithm>
#include <cctype>

namespace goodsfix::format {

namespace {

const CodePageTable* Find(int codePage) {
  for (const auto& table : CodePageTables()) {
    if (table.codePage == codePage) return &table;
  }
  return nullptr;
}

void AppendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

int ParseCodePageName(const std::string& name) {
  std::string lower;
  for (char c : name) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* prefix : {"windows-", "cp", "ibm"}) {
    const std::string p = prefix;
    if (lower.rfind(p, 0) == 0) {
      lower.erase(0, p.size());
      break;
    }
  }
  if (lower.empty() || lower.size() > 5 ||
      !std::all_of(lower.begin(), lower.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  const int codePage = std::stoi(lower);
  return SupportsCodePage(codePage) ? codePage : 0;
}

bool SupportsCodePage(int codePage) { return Find(codePage) != nullptr; }

std::string DecodeToUtf8(Bytes bytes, int codePage) {
  const CodePageTable* table = Find(codePage);
  std::string out;
  out.reserve(bytes.size());
  for (std::uint8_t b : bytes) {
    AppendUtf8(out, b < 0x80 || table == nullptr ? b : table->upper[b - 0x80u]);
  }
  return out;
}

}  // namespace goodsfix::format
