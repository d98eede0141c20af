// Names of code pages.
//
// Text in a table (A fields, memos, field names) is stored as bytes of the
// table's code page, which the header names at 0x6A (versions 4 and later;
// 3.x tables name none); many Russian tables hold cp1251 text under a
// cp1252 header, so callers let the user name another. The text is decoded
// by the system's converter (platform/code_page_decoder.h).
#pragma once

#include <string>

namespace goodsfix::format {

// "1251", "cp1251", "CP1251", "windows-1251", "ibm866" -> 1251 / 866; 0 when
// the name is none of these forms of a number from 1 to 65535.
int ParseCodePageName(const std::string& name);

}  // namespace goodsfix::format
