// The structure of a table whose header is damaged, inferred from what the
// file and its companion files still hold: the block geometry, the record
// size, the header's surviving tail, the .PX, .MB and other family files,
// and the values in the records. Where the evidence does not settle the
// structure, nothing is presented as settled: the inference says what stays
// undetermined instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tables/format/structure.h"

namespace goodsfix::structure {

struct Inference {
  // The structure, when the evidence settles every field's type and size.
  std::optional<format::TableStructure> structure;
  // Where block 1 starts in the damaged file (its header's size).
  std::uint64_t headerSize = 0;
  // The field names come from the damaged file or its family, not made up.
  bool namesRecovered = false;
  // What the evidence leaves open, one item a line, in words a technician
  // understands; empty when structure is set.
  std::vector<std::string> undetermined;
  // Where each part of the structure came from, for reports.
  std::vector<std::string> evidence;
};

// Reads the damaged table at path (and its companions beside it) and never
// writes. Throws platform::SystemError when the file cannot be read.
Inference InferStructure(const std::string& path);

}  // namespace goodsfix::structure
