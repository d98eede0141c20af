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

// The code page the engine's default driver names, written into the header
// whatever code page the text is really in.
inline constexpr int kDefaultDriverCodePage = 1252;

// The code page a table's text is read in when the user names none, and
// why, in a few words for pxtool's info.
struct TextCodePage {
  int codePage = 0;  // 0: none can be chosen
  std::string reason;
};

// A header that names a code page other than the default driver's has the
// text in that one. A header that names the default driver's or none is read
// as the Windows programs that wrote it show it: in users, the code page of
// the user's Windows programs (0 when not known); source says where that
// comes from ("the system's ANSI code page", "the locale C"). Russian
// programs, say, keep cp1251 text under a cp1252 header.
TextCodePage ChooseTextCodePage(int named, int users, const std::string& source);

}  // namespace goodsfix::format
