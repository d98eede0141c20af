// The open check behind the three "Тест" buttons: does the table engine open
// the table at a path?
#pragma once

#include <string>

namespace goodsfix {

// Checks that the table engine can open the table at path. Returns the text
// for the information dialog on success; throws goodsfix::Error with the
// user's message on failure.
std::string TestTable(const std::string& path);

}  // namespace goodsfix
