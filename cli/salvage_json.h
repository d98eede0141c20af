// The salvage report as JSON, for `pxtool repair --report FILE`: the counts,
// then every entry with its file offset, reason and raw bytes in hex.
//
//   {
//     "damaged": "...", "intact": "...", "result": "...",
//     "records": {"read": 0, "copied": 0, "rejected": 0, "doubtful": 0, "setAside": 0},
//     "blocksRejected": 0,
//     "blobValuesUnreadable": 0,
//     "byReason": {"bad-record-count": 0, ...},
//     "entries": [
//       {"reason": "zeroed-sector", "action": "rejected", "block": 3, "slot": 42,
//        "offset": 6666, "length": 12, "records": 1, "detail": "...", "bytes": "00ff..."}
//     ],
//     "entriesNotListed": 0,
//     "bytesNotKept": 0
//   }
//
// Strings are UTF-8; a path byte that is not part of valid UTF-8 is written
// as \u00XX.
#pragma once

#include <ostream>
#include <string>

#include "tables/engine/salvage_report.h"

namespace goodsfix::cli {

struct RepairPaths {
  std::string damaged, intact, result;
};

// headerFromIntact: why the repair took the intact table's whole header
// (RepairOutcome), or empty.
void WriteSalvageJson(const RepairPaths& paths, const engine::SalvageReport& report, std::ostream& out,
                      const std::string& headerFromIntact = {});

}  // namespace goodsfix::cli
