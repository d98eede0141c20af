// The repair as the window runs it, for tests that look at how it ends.
#pragma once

#include <string>

#include "tables/error.h"
#include "tables/repair.h"

namespace goodsfix::testing {

// The message of the repair's error; "" when the repair completed.
inline std::string RepairError(const std::string& damaged, const std::string& intact,
                               const std::string& result) {
  try {
    Repair(damaged, intact, result);
  } catch (const Error& e) {
    return e.what();
  }
  return "";
}

}  // namespace goodsfix::testing
