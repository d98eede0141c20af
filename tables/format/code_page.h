// Decoding text of a table to UTF-8.
//
// Text in a table (A fields, memos, field names) is stored as bytes of the
// table's code page, which the header names at 0x6A (versions 5+); many
// Russian tables hold cp1251 text under a cp1252 header, so callers let the
// user name another. Only single-byte code pages are decoded.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tables/format/bytes.h"

namespace goodsfix::format {

struct CodePageTable {
  int codePage = 0;
  std::array<std::uint16_t, 128> upper{};  // bytes 0x80..0xFF
};

const std::vector<CodePageTable>& CodePageTables();

// "1251", "cp1251", "CP1251", "windows-1251", "ibm866" -> 1251 / 866; 0 when
// the name is not one of the decoded code pages.
int ParseCodePageName(const std::string& name);
bool SupportsCodePage(int codePage);
// The bytes as UTF-8. Precondition: SupportsCodePage(codePage).
std::string DecodeToUtf8(Bytes bytes, int codePage);

}  // namespace goodsfix::format
