// Placeholder until the repair lands.
#include "tables/repair.h"

#include "tables/error.h"

namespace goodsfix {

std::string Repair(const std::string&, const std::string&, const std::string& result) {
  throw Error("not available yet: " + result);
}

}  // namespace goodsfix
