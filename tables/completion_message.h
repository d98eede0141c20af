// The repair's completion message: the lines that say where the result is
// and what to do with it, then, only when the copy left something out or
// kept records it cannot vouch for, what and how much, in plain words.
#pragma once

#include <string>

#include "tables/engine/salvage_report.h"

namespace goodsfix {

// Every line that says something was lost begins with this mark.
inline constexpr char kLossMark[] = "ВНИМАНИЕ!";

// result: the result path as the user gave it; resultBlob: the result's
// .MB, empty when it has none. Lines joined by CR LF, none after the last.
std::string CompletionMessage(const std::string& result, const std::string& resultBlob,
                              const engine::SalvageReport& salvage);

}  // namespace goodsfix
