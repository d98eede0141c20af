// The table test behind the three "Тест" buttons.
#pragma once

#include <string>

namespace goodsfix {

// Checks that the table engine can open the table at path. Returns the text
// for the information dialog on success; throws goodsfix::Error with the
// user's message on failure.
std::string TestTable(const std::string& path);

}  // namespace goodsfix
