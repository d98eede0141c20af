#include "cli/commands.h"

namespace goodsfix::cli {

int RunDump(const Args&) { return UsageError("'dump' is not available yet"); }

}  // namespace goodsfix::cli
