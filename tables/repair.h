// The repair behind "Восстановить".
#pragma once

#include <string>

namespace goodsfix {

// Builds at result a table with the structure of intact and every record the
// engine can read from damaged, whose first 300 bytes are replaced by those
// of intact. Returns the completion message for the information dialog;
// throws goodsfix::Error with the user's message on failure.
std::string Repair(const std::string& damaged, const std::string& intact,
                   const std::string& result);

}  // namespace goodsfix
