// The structure of a table whose header is damaged, inferred from what the
// file and its companion files still hold: the block geometry, the record
// size, the header's surviving tail, the .PX, .MB and other family files,
// and the values in the records. Where the evidence does not settle the
// structure, nothing is presented as settled: the inference says what stays
// undetermined instead.
//
// The steps, each bounded (the inference reads the file's first blocks and
// a spread sample of the rest, never the whole file):
//   1. Geometry: block size and header size from the blocks' links
//      (geometry.h). A header that still holds together and agrees with the
//      blocks is taken as it is.
//   2. Record size: from the blocks' record counts, weighed by the records'
//      bytes when the counts allow several (record_sample.h).
//   3. What is known apart from the values: the header's surviving tail
//      (field count, names, sort order, version; header_tail.h), the .VAL's
//      field list, the .PX's key fields (tied to the table by its leaves),
//      the .MB's blob values (companions.h).
//   4. The fields: the best layout of the sampled records under all of that
//      (field_layout.h). An alternative reading of some value that the bytes
//      do not rule out, or bytes empty in every record that no text field's
//      padding can hold, leave the structure undetermined.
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
  // The file is a table with no record to read: nothing to restore, whatever
  // the structure (undetermined says so too).
  bool noRecords = false;
  // The disk gave read errors for all the inference needed (the file's
  // start, or every block it sampled): nothing was inferred, and nothing
  // can be said of the records either. A block with a sector the disk will
  // not give is otherwise left out of the sample.
  bool unreadable = false;
  // No block reads as a table's and the .MB beside the file is encrypted:
  // the table is encrypted, and without its header (which holds what the
  // blocks are read with) nothing can be read.
  bool encrypted = false;
  // What the result may have lost although every value read is right:
  // fields empty in every record that a text field's padding may hide when
  // nothing tells how many fields the table had. One item a line; the
  // result is to be flagged when any is given.
  std::vector<std::string> doubts;
  // Choices the bytes leave open that change no value read (a number field
  // may as well be money, a whole number an autoincrement, a table keyed or
  // not), with the choice made. One item a line.
  std::vector<std::string> choices;
  // Where each part of the structure came from, for reports.
  std::vector<std::string> evidence;
};

// Reads the damaged table at path (and its companions beside it) and never
// writes. Throws platform::SystemError when the file cannot be read.
Inference InferStructure(const std::string& path);

}  // namespace goodsfix::structure
