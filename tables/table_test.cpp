// Placeholder until the table test lands.
#include "tables/table_test.h"

#include "tables/error.h"

namespace goodsfix {

std::string TestTable(const std::string& path) { throw Error("not available yet: " + path); }

}  // namespace goodsfix
