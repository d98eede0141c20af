// What a full read of a table found wrong with it, in words: the lines of
// `pxtool info` and reasons of the check (check.h).
#pragma once

#include <string>
#include <vector>

#include "tables/engine/salvage_report.h"
#include "tables/engine/table_reader.h"
#include "tables/format/header.h"

namespace goodsfix {

// Every disagreement between the header and what a full read by reader
// found.
std::vector<std::string> ScanInconsistencies(const engine::TableReader& reader);
// Its parts: the header's counters, flags and version words against the
// file; the chain broken, records outside it, blocks past the last one a
// table can address.
std::vector<std::string> HeaderDisagreements(const engine::TableReader& reader);
std::vector<std::string> ChainFindings(const engine::ScanStats& stats);
// The blocks a full read rejected (engine::IsRejectedBlock), as the dump's
// '#' lines and `info` list them: the first kMaxListed entries of the
// salvage report, and how many in all.
struct RejectedBlocks {
  static constexpr std::size_t kMaxListed = 64;
  std::uint64_t count = 0;
  std::vector<const engine::SalvageEntry*> listed;  // into reader.salvage()
};
RejectedBlocks RejectedBlocksOf(const engine::TableReader& reader);
// One line per reason the salvage report counts: how many blocks or records
// were rejected, set aside or kept with doubt, and the first of them; bytes
// that are no part of the table (not-in-table) give none.
std::vector<std::string> SalvageFindings(const engine::SalvageReport& report);

}  // namespace goodsfix
