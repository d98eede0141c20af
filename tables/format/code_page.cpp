/*
 * Turns a code page name into its number, and picks the code page for a table's text along with
 * the reason for it.
 */
#include "tables/format/code_page.h"

#include <algorithm>
#include <cctype>

namespace goodsfix::format {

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
  // At most five digits reach stoi, so it cannot overflow an int; "70000" passes here and the
  // range check below turns it into 0.
  if (lower.empty() || lower.size() > 5 ||
      !std::all_of(lower.begin(), lower.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return 0;
  const int codePage = std::stoi(lower);
  return codePage <= 0xFFFF ? codePage : 0;
}

TextCodePage ChooseTextCodePage(int named, int users, const std::string& source) {
  if (named != 0 && named != kDefaultDriverCodePage) return {named, "named by the header"};
  const std::string header =
      named ? "the header names " + std::to_string(named) + ", the engine's default" : "the header names none";
  // Here named is 0 or 1252, so an unknown users keeps 1252 or leaves 0.
  if (users == 0) return {named, header + "; " + source + (named ? " names no other" : " names none either")};
  return {users, header + "; read in " + source};
}

}  // namespace goodsfix::format
