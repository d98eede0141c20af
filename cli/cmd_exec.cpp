#include "cli/commands.h"

namespace goodsfix::cli {

int RunExec(const Args&) { return UsageError("'exec' is not available yet"); }

}  // namespace goodsfix::cli
