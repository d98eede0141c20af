// Repair outcomes for the windows' tests: a lossy, a doubtful and a whole
// one, each with a message that says the opposite, so a window that read
// the text instead of the outcome would show the wrong icon.
#pragma once

#include <string>
#include <vector>

#include "tables/completion_message.h"
#include "tables/repair.h"

namespace goodsfix::testing {

struct RepairOutcomeCase {
  const char* name;
  RepairOutcome outcome;
  bool warning;  // the box shows the warning icon
};

inline RepairOutcome OutcomeWith(RepairResult result, std::string message) {
  RepairOutcome outcome;
  outcome.message = std::move(message);
  outcome.salvage.recordsCopied = 5;
  engine::SalvageEntry entry;
  switch (result) {
    case RepairResult::kWhole:
      return outcome;
    case RepairResult::kDoubtful:
      entry.reason = engine::SalvageReason::kUnplacedBlock;
      break;
    case RepairResult::kLossy:
      entry.reason = engine::SalvageReason::kZeroedBlock;
      break;
  }
  outcome.salvage.add(entry);
  return outcome;
}

inline std::vector<RepairOutcomeCase> RepairOutcomeCases() {
  const std::string plain = "Done!";
  const std::string marked = std::string("Done!\r\n") + kLossMark + " 1 record.";
  return {
      {"lossy", OutcomeWith(RepairResult::kLossy, plain), true},
      {"doubtful", OutcomeWith(RepairResult::kDoubtful, plain), true},
      {"whole", OutcomeWith(RepairResult::kWhole, marked), false},
  };
}

}  // namespace goodsfix::testing
