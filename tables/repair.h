// The repair behind "Восстановить".
#pragma once

#include <cstdint>
#include <string>

#include "tables/engine/salvage_report.h"

namespace goodsfix {

// What a finished repair gave back, as the window and pxtool act on it.
enum class RepairResult : std::uint8_t {
  kWhole,     // every record copied, none of them in doubt
  kDoubtful,  // nothing left out, but records copied that may be wrong
  kLossy,     // records, blocks or memo values left out
};

// Read from the salvage report: a loss outweighs a doubt.
RepairResult ResultOf(const engine::SalvageReport& salvage);

struct RepairOutcome {
  std::string message;            // the completion message
  engine::SalvageReport salvage;  // what the copy left out, kept with doubt or set aside
  // Why the working copy took the intact table's whole header (the damaged
  // file's part past the first 300 bytes unreadable, or of another
  // structure); empty when the damaged file's own header served.
  std::string headerFromIntact;

  RepairResult result() const { return ResultOf(salvage); }
};

// Builds at result a table with the structure of intact and every record the
// engine can read from damaged, whose first 300 bytes are replaced by those
// of intact. Returns the completion message for the information dialog;
// throws goodsfix::Error with the user's message on failure.
std::string Repair(const std::string& damaged, const std::string& intact,
                   const std::string& result);
// The same, with the salvage report of the copy and what it comes to.
RepairOutcome RepairTable(const std::string& damaged, const std::string& intact,
                          const std::string& result);

}  // namespace goodsfix
