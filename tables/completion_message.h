// The repair's completion message: the lines that say where the result is
// and what to do with it, then, only when the copy left something out or
// kept records it cannot vouch for, what and how much, in plain words.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tables/engine/salvage_report.h"

namespace goodsfix {

// Every line that says something was lost begins with this mark.
inline constexpr char kLossMark[] = "ВНИМАНИЕ!";

// Where a repair without an intact table took the result's structure from.
struct StructureNote {
  std::string structureFile;  // the structure file; empty: rebuilt from the damaged file
  std::size_t fields = 0;
  // false: the names did not survive; the fields are named from
  // firstName to lastName.
  bool namesRecovered = true;
  std::string firstName, lastName;
  // What the damaged file could not tell apart, with the choice made (no
  // value read depends on it), and what the result may lack although every
  // value read is right: one item each, in the inference's words.
  std::vector<std::string> choices, doubts;
};

// result: the result path as the user gave it; resultBlob: the result's
// .MB, empty when it has none; structure: set for a repair without an intact
// table. Lines joined by CR LF, none after the last.
std::string CompletionMessage(const std::string& result, const std::string& resultBlob,
                              const engine::SalvageReport& salvage,
                              const StructureNote* structure = nullptr);

}  // namespace goodsfix
