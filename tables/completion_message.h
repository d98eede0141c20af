// The repair's completion message: the lines that say where the result is,
// then, for a repair without an intact table, where its structure came
// from, then, only when the copy left something out or kept records it cannot
// vouch for, what and how much, in plain words (how many records are lost
// first; a rebuilt structure's doubts before them), then what to do with
// the result.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tables/engine/salvage_report.h"

namespace goodsfix {

// The summary of what was lost or may be wrong begins with this mark, as
// does a line of its own on memo values lost.
inline constexpr char kLossMark[] = "ВНИМАНИЕ!";
// Between the words of a label and its number: the message boxes never
// break a line there (U+00A0; byte 0xA0 in code page 1251).
inline constexpr char kNoBreakSpace[] = "\u00A0";

// Damage the repair met and mended with nothing lost by it: told in a line
// of its own, without the loss mark.
struct MendedDamage {
  // The damaged file's header past the first 300 bytes did not read, or
  // did not match the intact table's: the intact table's whole header
  // served.
  bool headerFromIntact = false;
};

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
// table. Blocks whose links the copy mended (the report's damaged-links)
// and a header taken from the intact table are each told in a line after
// the summary of what was lost, never with the loss mark. Lines joined by
// CR LF, none after the last.
std::string CompletionMessage(const std::string& result, const std::string& resultBlob,
                              const engine::SalvageReport& salvage,
                              const StructureNote* structure = nullptr, const MendedDamage& mended = {});

}  // namespace goodsfix
