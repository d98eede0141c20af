// Checking a working copy before the result path is touched: does the
// damaged file's body hold together under the grafted header?
//
// The grafted 300 bytes carry the record size, the header size and the
// block size. When the intact table has another structure, the damaged
// blocks do not parse under them and the engine would read garbage as
// records; that is refused here. The rest of the header (field names, field
// numbers, sort order) comes from the damaged file and is only reported on:
// a few damaged bytes there do not hide the records.
#pragma once

#include <cstdint>
#include <string>

#include "tables/engine/byte_source.h"
#include "tables/repair_messages.h"  // kNotATableHeader, kStructureMismatch, kNoBlockReadable

namespace goodsfix {

struct GraftReport {
  std::uint64_t blocks = 0;        // data blocks in the file, a trailing partial one included
  std::uint64_t blocksParsed = 0;  // blocks whose record count fits the table
  // Of those, the most that hold blocks of one smaller size (blocks of
  // another table, a whole factor smaller, that start where these do).
  std::uint64_t blocksOfASmallerSize = 0;
  // Blocks whose counts do not fit the table, yet whose headers look like
  // a table's blocks (a count inside the block, links inside the file).
  std::uint64_t blocksOfAnotherRecordSize = 0;
  bool hasBlobFields = false;      // memo, binary, formatted, OLE or graphic fields
  // The header's tail (tables/format/header.h): the damaged header's rest
  // matches the grafted offsets; else tailProblem says what does not.
  bool tailFits = false;
  std::string tailProblem;
};

// Reads the working copy at path and checks it as described above. Throws
// goodsfix::Error with kNotATableHeader when the header fails the engine's
// fixed-part or field-list stage; with kStructureMismatch when more than
// half of the data blocks hold blocks of a smaller size, or when fewer than
// half parse and most of the others look like blocks of a table (of
// another record size); with kNoBlockReadable when no block parses (unless
// the table is encrypted, when block headers cannot be judged). Blocks
// overwritten by noise are damage, not another structure: the repair takes
// what the others hold. Links are never judged: a file cut short or with blocks swapped
// is read all the same. Throws platform::SystemError when a read
// fails.
GraftReport CheckGraft(const std::string& path);
// The same for the working copy's bytes.
GraftReport CheckGraft(engine::ByteSource& workingCopy);

}  // namespace goodsfix
