// The repair behind "Восстановить".
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "tables/engine/salvage_report.h"
#include "tables/structure/infer.h"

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
  // Without an intact table: the structure was rebuilt with doubts the
  // evidence did not settle, so records copied may be wrong.
  bool structureInDoubt = false;
  // Why the working copy took the intact table's whole header (the damaged
  // file's part past the first 300 bytes unreadable, or of another
  // structure); empty when the damaged file's own header served.
  std::string headerFromIntact;

  // The salvage report's result; a structure in doubt makes a whole copy
  // doubtful.
  RepairResult result() const;
};

// Builds at result a table with the structure of intact and every record the
// engine can read from damaged, whose first 300 bytes are replaced by those
// of intact; with no intact table named (an empty intact), as
// RepairWithoutIntact. Returns the completion message for the information
// dialog; throws goodsfix::Error with the user's message on failure.
std::string Repair(const std::string& damaged, const std::string& intact,
                   const std::string& result);
// The same, with the salvage report of the copy and what it comes to; with
// no intact table named, RepairWithoutIntact's.
RepairOutcome RepairTable(const std::string& damaged, const std::string& intact,
                          const std::string& result);

// The repair without an intact table: the structure is inferred from the
// damaged file (structure/infer.h), its header written anew and put before
// the damaged file's blocks (rebuilt_header.h), the result created empty
// from that header, and the records copied as in every repair. A structure
// the evidence does not settle, or that does not fit the damaged file's
// blocks, is refused with the reason before anything is written.
RepairOutcome RepairWithoutIntact(const std::string& damaged, const std::string& result);
// The same with the structure read from a structure file
// (structure/structure_text.h).
RepairOutcome RepairWithStructure(const std::string& structureFile, const std::string& damaged,
                                  const std::string& result);

// The inference RepairWithoutIntact uses; a test may put another in its
// place (an empty one: structure::InferStructure again).
void SetStructureInference(std::function<structure::Inference(const std::string&)> infer);

}  // namespace goodsfix
