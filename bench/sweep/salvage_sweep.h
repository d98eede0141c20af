// The salvage sweep: damages a table in every way damage_cases.h lists,
// repairs each damaged copy in process, with the undamaged table as the
// intact table and with an emptied copy of it, and measures the result
// against the undamaged table's records.
//
// The undamaged table is read with our reader (which tells where each record
// lies: block, slot, file offset) and with pxlib; the sweep refuses a table
// on which the two disagree. A repair's result is read with pxlib. In every
// repair case the first 300 bytes of the damaged file are damaged too
// (zeroed, or random bytes, in turn).
//
// A record is touched when any of its bytes in the working copy (the intact
// table's first 300 bytes, or its header alone where that is shorter, then
// the damaged file) differs from the undamaged table. Records are compared byte for byte, blob fields by their leader,
// length and value (their place in the .MB is the writer's). Per repair:
//
//   changed silently  a result record that is no record of the table, but
//                     the working copy's bytes at a record's place, not
//                     flagged doubtful
//   genuine lost      an untouched record not in the result
//   unreported        a record not in the result (touched or not) beyond
//                     what the salvage account tells as left out (set
//                     aside, and lost up to the most the rejected blocks
//                     could hold), or any, when the message does not warn
//   doubts unwarned   a flagged record that came back changed while the
//                     message does not warn
//   false alarm       a warning, or check's 'damaged', where the damage
//                     touched no record, no block header and nothing of the
//                     header past the graft (only free space after the last
//                     record of a block, or nothing at all)
//   wrong refusal     the repair refused although a record was untouched
//   out of order      records of the result not in the table's order (the
//                     result's records less the longest run in order)
//   invented          a result record that is neither a record of the table
//                     nor the bytes at a record's place, not flagged (a
//                     second copy of a record included)
//   check disagrees   check on the damaged table with its own first 300
//                     bytes says 'damaged' or 'unreadable' where the repair
//                     with the whole intact table reports no loss, no doubt
//                     and no damage mended (links, the header past the
//                     graft: told without a warning), or the other way
//                     round (once per case)
//   flags             result records the salvage account lists as kept with
//                     doubt (allowed)
// Every figure but the flags must be zero.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "bench/sweep/damage_cases.h"

namespace goodsfix::sweep {

struct Figures {
  std::uint64_t cases = 0;
  std::uint64_t runs = 0;  // repairs run
  std::uint64_t changedSilently = 0;
  std::uint64_t genuineLost = 0;
  std::uint64_t unreported = 0;
  std::uint64_t doubtsUnwarned = 0;
  std::uint64_t falseAlarms = 0;
  std::uint64_t wrongRefusals = 0;
  std::uint64_t outOfOrder = 0;
  std::uint64_t invented = 0;
  std::uint64_t checkDisagrees = 0;
  std::uint64_t flags = 0;
  // For the reader of the figures, not faults:
  std::uint64_t touchedLost = 0;     // touched records not in the result
  std::uint64_t oracleFailures = 0;  // results pxlib cannot read
  std::uint64_t notApplicable = 0;   // repairs left out: an emptied intact
                                     // table shorter than the graft

  void add(const Figures& other);
  // Every figure that must be zero is.
  bool clean() const;
  // "lost 3, unreported 3": the faulty figures, or "" when clean.
  std::string faults() const;
};

struct SweepOptions {
  std::string samplesDir;
  std::string tempRoot;  // where each sample's files are written
  std::vector<DamageKind> kinds{std::begin(kAllKinds), std::end(kAllKinds)};
  // At most this many cases per kind and sample, spread evenly over all of
  // them; 0: every case.
  std::size_t maxCases = 0;
  CaseOptions cases;
  std::ostream* log = nullptr;  // one line per repair with a fault
};

struct SampleFigures {
  std::string sample;
  std::string skipped;  // why the sample was not swept; empty when it was
  std::vector<std::string> notes;  // what of the sample could not be compared
  std::vector<std::pair<DamageKind, Figures>> byKind;
};

// Sweeps one table, named relative to options.samplesDir (or an absolute
// path).
SampleFigures SweepSample(const std::string& table, const SweepOptions& options);

// The tables swept by default: keyed and unkeyed, 1, 2 and 16 KB blocks,
// with memos, Cyrillic text.
std::vector<std::string> DefaultSamples();

// One line per kind, then the totals.
void PrintFigures(std::ostream& out, const std::vector<SampleFigures>& samples);

}  // namespace goodsfix::sweep
