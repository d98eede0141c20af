#include "cli/commands.h"

namespace goodsfix::cli {

int RunRepair(const Args&) { return UsageError("'repair' is not available yet"); }

}  // namespace goodsfix::cli
