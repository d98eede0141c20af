// What a table is apart from its records and counters: its level, block
// size, fields and key, and its language. A header describes one; the header
// writer makes header bytes from one; the inference of a damaged file's
// structure returns one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tables/format/field_type.h"
#include "tables/format/header.h"

namespace goodsfix::format {

struct FieldSpec {
  std::string name;  // bytes in the table's code page
  FieldType type = FieldType::kAlpha;
  std::uint8_t size = 0;  // the header's size byte

  bool operator==(const FieldSpec&) const = default;
};

struct TableStructure {
  std::uint8_t version = 12;    // fileVersionID, kMinVersion..kMaxVersion
  std::uint8_t blockKb = 2;     // maxTableSize: the block size in KB
  std::uint16_t keyFields = 0;  // the first keyFields fields are the primary key; 0: unkeyed
  std::vector<FieldSpec> fields;
  std::uint8_t sortOrder = 0;   // the language driver byte
  std::string sortOrderID;      // versions 5 and later, e.g. "DBWINUS0"
  std::uint16_t codePage = 0;   // versions 5 and later; 0: none named
  std::string tableName;

  bool keyed() const { return keyFields > 0; }
  // The bytes of one record: the sum of the fields' widths (0 when a
  // field's size byte is not one its type allows).
  std::size_t recordSize() const;

  bool operator==(const TableStructure&) const = default;
};

// The structure a parsed header describes.
TableStructure StructureOf(const TableHeader& header);

// What a header can hold and the engine accepts, level by level:
//   version 3..12; block size 1..4 KB up to level 4.x, 1..32 KB from 5.x;
//   1..255 fields; types A D S $ N at every level, M B F O G from 4.x
//   (version 5), I L T @ + # Y from 5.x (version 10); every size byte one
//   its type allows; names of 1..25 bytes, no NUL, no two alike (ASCII
//   letters compared without case); key fields leading, no blob among
//   them; a record of at most a block less its 6-byte header; a table name
//   shorter than its area (79 or 261 bytes); from version 5 a sort order
//   name, before it neither that name nor a code page; a header of at most
//   kMaxHeaderSize bytes.
inline constexpr std::size_t kMaxFields = 255;
inline constexpr std::size_t kMaxFieldNameLength = 25;
inline constexpr std::size_t kMaxHeaderSize = 0xF800;

// The first version whose tables have fields of this type.
std::uint8_t FirstVersionWith(FieldType type);
// The largest block size, in KB, of a version.
std::uint8_t MaxBlockKb(std::uint8_t version);
// The bytes the table name area holds: 79, or 261 from version 12.
std::size_t TableNameArea(std::uint8_t version);

// What makes a structure one no header can hold: the part it concerns,
// the field (0-based) when that part is a field, and why, in words for the
// user.
enum class StructurePart : std::uint8_t {
  kVersion, kBlockSize, kFieldCount, kField, kKeyFields, kRecordSize, kTableName, kSortOrder,
  kCodePage, kHeaderSize
};
struct StructureFault {
  StructurePart part = StructurePart::kField;
  std::optional<std::size_t> field;
  std::string message;
};

// The first rule above the structure breaks, or nothing.
std::optional<StructureFault> FindStructureFault(const TableStructure& structure);

}  // namespace goodsfix::format
