// What a table is apart from its records and counters: its level, block
// size, fields and key, and its language. A header describes one; the header
// writer makes header bytes from one; the inference of a damaged file's
// structure returns one.
#pragma once

#include <cstddef>
#include <cstdint>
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

}  // namespace goodsfix::format
