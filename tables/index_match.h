// Whether a table's .PX still describes it: a part of the check (check.h).
//
// The leaf level of a primary index has one entry per data block holding
// records: the key of the block's first record, the block's number and its
// record count (format notes in tables/format/px_builder.h). The .PX
// matches when its leaves name exactly the blocks that hold records, each
// with the right count and first key; the order of the chain is not
// compared (a broken chain is the table's own fault, reported apart).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tables/format/header.h"

namespace goodsfix {

// One data block as the table's reader found it.
struct DataBlockSummary {
  std::uint32_t block = 0;
  std::uint32_t records = 0;
  std::vector<std::uint8_t> firstKey;
};

// What is wrong with the .PX at indexPath for the keyed table described by
// table and blocks: empty when the index matches.
std::vector<std::string> CompareIndex(const std::string& indexPath, const format::TableHeader& table,
                                      const std::vector<DataBlockSummary>& blocks);

}  // namespace goodsfix
