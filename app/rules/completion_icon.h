// The icon of the box that reports a finished repair, for both windows.
#pragma once

#include "tables/repair.h"

namespace goodsfix::app {

// The warning icon when the repair left something out or copied records
// that may be wrong; no icon when it gave everything back.
bool CompletionWarns(RepairResult result);

}  // namespace goodsfix::app
