#include "cli/commands.h"

namespace goodsfix::cli {

int RunInfo(const Args&) { return UsageError("'info' is not available yet"); }

}  // namespace goodsfix::cli
