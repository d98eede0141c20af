// What survives of a damaged header past its damage: read from the header's
// end backwards, and believed only when it fits the layout it implies.
//
// A header ends (before its zero padding up to headerSize) with, from
// version 4.x on: the field names, the field numbers (u16 each) and the sort
// order name; in 3.5, the field names and 6 more bytes; in 3.0, the field
// names, ending exactly at headerSize. The names start at
//   fieldList + 6 * fields + 4 + tableNameLength
// (fieldList 0x78 with the extension, else 0x58; the table name takes 261
// bytes in 7.x, 79 before), so a count of fields is taken only when exactly
// that many non-empty names lie between that place and the numbers (or the
// header's end): the count fixes where the names must start, and the names
// must end where the numbers start. When the names themselves are damaged,
// field numbers 1, 2, ..., N just before the sort order name, preceded by
// the end of a name, still give the count; the names that survive whole
// after the damage (each preceded by the end of the name before it, or
// starting where the first name must start) are then the last fields'
// names, and where they start tells the table name's length (79 or 261
// bytes) when only one of the two leaves room for the names before them.
//
// The field type array lies near the header's start; when a count is known
// and the array at its place holds types and sizes a table can have, it is
// offered too (the caller checks it against the records).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tables/format/bytes.h"
#include "tables/format/structure.h"

namespace goodsfix::structure {

enum class TailLayout : std::uint8_t {
  kNone,
  kParadox3,   // names ending at the header's end (3.0)
  kParadox35,  // names, then 6 bytes (3.5)
  kShortName,  // numbers and sort order, a 79-byte table name (4.x, 5.x)
  kLongName,   // numbers and sort order, a 261-byte table name (7.x)
  kNumbersOnly,  // numbers and sort order; the names did not survive
};

struct HeaderTail {
  TailLayout layout = TailLayout::kNone;
  std::size_t fieldCount = 0;              // 0: not known
  std::vector<std::string> names;          // fieldCount names, when they survive
  // When only the last names survive whole: fieldCount entries, empty for
  // the fields whose names were lost; else empty.
  std::vector<std::string> partNames;
  std::vector<std::uint16_t> fieldNumbers; // from version 4.x on
  std::string sortOrderID;
  std::string tableName;                   // when it survives
  std::vector<format::FieldSpec> fieldList;  // types and sizes at their place, when plausible

  // The header's version, as far as the layout shows: 3, 4, 12; 0 for the
  // 4.x/5.x layout (9 or 11) and when nothing is known.
  std::uint8_t version() const;
};

// header: the file's first headerSize bytes (block 1 starts after them).
HeaderTail ReadHeaderTail(format::Bytes header);

}  // namespace goodsfix::structure
