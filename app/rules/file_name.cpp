/*
 * Turns the text of a path field into a file name and back. Text that names an existing file is
 * taken whole, blanks and all; otherwise its first command-line item is used. For an overlong item
 * FileNameValue() cuts it, while OperationFileName() throws. In the other direction, a value is
 * checked and then quoted if it holds a space.
 */
#include "app/rules/file_name.h"

#include "tables/error.h"

namespace goodsfix::app {

namespace {

// Where char is signed, bytes above 127 are negative and would pass for blanks in comparisons with
// 32.
unsigned char Byte(char c) { return static_cast<unsigned char>(c); }
bool IsBlankOrControl(char c) { return Byte(c) >= 1 && Byte(c) <= 32; }

// The first item with no limit on its length.
std::string WholeFirstItem(const std::string& text) {
  // The text ends at its first NUL, as a C string would.
  const std::string t = text.substr(0, text.find('\0'));
  std::size_t i = 0;
  for (;;) {
    while (i < t.size() && IsBlankOrControl(t[i])) ++i;
    // Empty quote pairs in front are skipped like blanks, so the text "" a gives the item a.
    if (i + 1 < t.size() && t[i] == '"' && t[i + 1] == '"') {
      i += 2;
      continue;
    }
    break;
  }
  std::string item;
  // Quotes may open and close in mid-item and are dropped: a"b c"d gives ab cd. An unclosed quote
  // runs to the end of the text.
  while (i < t.size() && Byte(t[i]) > 32) {
    if (t[i] != '"') {
      item.push_back(t[i++]);
      continue;
    }
    ++i;  // the opening quote
    while (i < t.size() && t[i] != '"') item.push_back(t[i++]);
    if (i < t.size()) ++i;  // the closing quote
  }
  return item;
}

}  // namespace

bool IsValidFileName(const std::string& name) {
  return !name.empty() && name.find_first_of("<>\"[]|") == std::string::npos;
}

std::string FirstCommandLineItem(const std::string& text) {
  return WholeFirstItem(text).substr(0, kMaxItemLength);
}

std::string FileNameValue(const std::string& text, const FileExistsFn& fileExists) {
  if (fileExists(text)) return text;
  return FirstCommandLineItem(text);
}

std::string OperationFileName(const std::string& text, const FileExistsFn& fileExists) {
  if (fileExists(text)) return text;
  const std::string item = WholeFirstItem(text);
  // The uncut item is measured, in bytes, so an operation never runs on a shortened name that
  // could belong to another file.
  if (item.size() > kMaxItemLength) {
    throw Error("ОШИБКА! Имя файла длиннее " + std::to_string(kMaxItemLength) +
                " символов, такое имя не поддерживается: " + item);
  }
  return item;
}

std::string QuoteIfBlank(const std::string& text) {
  // Text that starts with a quote is taken as quoted already. The quotes let WholeFirstItem() read
  // a name with spaces back as one item.
  if (text.find(' ') == std::string::npos || (!text.empty() && text[0] == '"')) return text;
  return '"' + text + '"';
}

std::string TextForProgramValue(const std::string& v, const FileExistsFn& fileExists) {
  // The check is on the parsed name, so the quotes around "a b" do not make it invalid. An empty
  // value skips the check and comes back empty.
  if (!v.empty() && !IsValidFileName(FileNameValue(v, fileExists)))
    throw Error("Invalid file name - " + v);
  return QuoteIfBlank(v);
}

}  // namespace goodsfix::app
