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
#include "tables/format/header.h"
#include "tables/repair_messages.h"  // kNotATableHeader, kStructureMismatch, kNoBlockReadable, kRebuiltStructureMismatch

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
  // Blocks whose counts do not fit the table while their links name blocks
  // of this file and their first record reads as one of this table (not
  // all zero bytes, values an engine writes): blocks whose count was
  // damaged, which the reader takes the records of. Of those, the ones
  // counted among blocksOfAnotherRecordSize too whose count damage to a
  // count the block can hold explains (one bit off, or a multiple of the
  // record size past the block's capacity).
  std::uint64_t blocksWithDamagedCount = 0;
  std::uint64_t damagedCountsLikeAnotherSize = 0;
  bool hasBlobFields = false;      // memo, binary, formatted, OLE or graphic fields
  // The header's tail (tables/format/header.h): the damaged header's rest
  // matches the grafted offsets; else tailProblem says what does not.
  bool tailFits = false;
  std::string tailProblem;
};

// Reads the working copy at path and checks it as described above. Throws
// goodsfix::Error with kNotATableHeader when the header fails the engine's
// fixed-part or field-list stage; with messages.mismatch when more than
// half of the data blocks hold blocks of a smaller size, or when fewer than
// half parse and most of the others look like blocks of a table (of
// another record size); with messages.noBlockReadable when no block parses
// and none holds records under a damaged count (unless the table is
// encrypted, when block headers cannot be judged). One block alone that
// looks like another record size's, while its records read under the
// header, its count is one a damaged count of this table explains and the
// damaged file's header tail fits, is a damaged count, not another
// structure: another structure shows in every block that holds more than
// one record, and in the field list.
// Blocks overwritten by noise are damage, not another structure: the repair
// takes what the others hold. Links are never judged: a file cut short or
// with blocks swapped is read all the same. Throws platform::SystemError
// when a read fails.
struct GraftMessages {
  const char* mismatch = kStructureMismatch;
  const char* noBlockReadable = kNoBlockReadable;
};
// A header written for a structure, not an intact table's, is refused in
// its own words.
inline constexpr GraftMessages kRebuiltGraftMessages{kRebuiltStructureMismatch, kRebuiltStructureMismatch};
GraftReport CheckGraft(const std::string& path, const GraftMessages& messages = {});
// The same for the working copy's bytes.
GraftReport CheckGraft(engine::ByteSource& workingCopy, const GraftMessages& messages = {});

// The check's tests, also for a structure held against a damaged file's
// blocks. A block parses when its record count fits the table; its links
// are not judged: a file cut short, blocks swapped or re-linked keep counts
// that fit and the engine reads their records; another structure's blocks
// do not. offset: where the block starts in a file whose block 1 starts at
// header.headerSize.
bool BlockParses(format::Bytes block, const format::TableHeader& header);
bool HoldsSmallerBlock(format::Bytes block, std::uint64_t offset, const format::TableHeader& header,
                       std::size_t smallKb);
// Of blocks judged: fewer than half parse, or more than half hold blocks of
// one smaller size.
bool BlocksMismatch(std::uint64_t blocks, std::uint64_t parsed, std::uint64_t holdingSmaller);

}  // namespace goodsfix
