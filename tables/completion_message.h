// The repair's completion message: the lines that say where the result is,
// then, only when the copy left something out or kept records it cannot
// vouch for, what and how much, in plain words (how many records are lost
// first), then what to do with the result.
#pragma once

#include <string>

#include "tables/engine/salvage_report.h"

namespace goodsfix {

// The summary of what was lost or may be wrong begins with this mark, as
// does a line of its own on memo values lost.
inline constexpr char kLossMark[] = "ВНИМАНИЕ!";
// Between the words of a label and its number: the message boxes never
// break a line there (U+00A0; byte 0xA0 in code page 1251).
inline constexpr char kNoBreakSpace[] = "\u00A0";

// result: the result path as the user gave it; resultBlob: the result's
// .MB, empty when it has none. Lines joined by CR LF, none after the last.
std::string CompletionMessage(const std::string& result, const std::string& resultBlob,
                              const engine::SalvageReport& salvage);

}  // namespace goodsfix
