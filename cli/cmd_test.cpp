#include "cli/commands.h"

namespace goodsfix::cli {

int RunTest(const Args&) { return UsageError("'test' is not available yet"); }

}  // namespace goodsfix::cli
