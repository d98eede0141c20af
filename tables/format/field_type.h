// Field types of a Paradox table.
//
// The header's field list holds one {u8 type, u8 size} pair per field. The
// type codes, their letters and the width each takes in a record:
//
//   code  letter  type                 width in the record
//   0x01  A       alpha                size (1..255)
//   0x02  D       date                 4
//   0x03  S       short integer        2
//   0x04  I       long integer         4
//   0x05  $       money                8
//   0x06  N       number               8
//   0x09  L       logical              1
//   0x0C  M       memo                 size = leader + 10 (leader 1..240)
//   0x0D  B       binary blob          size = leader + 10 (leader 0..240)
//   0x0E  F       formatted memo       size = leader + 10
//   0x0F  O       OLE                  size = leader + 10
//   0x10  G       graphic              size = leader + 10
//   0x14  T       time                 4
//   0x15  @       timestamp            8
//   0x16  +       autoincrement        4
//   0x17  #       BCD                  17 (the size byte holds the decimals, 0..32)
//   0x18  Y       bytes                size (1..255)
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

namespace goodsfix::format {

enum class FieldType : std::uint8_t {
  kAlpha = 0x01,
  kDate = 0x02,
  kShort = 0x03,
  kLong = 0x04,
  kMoney = 0x05,
  kNumber = 0x06,
  kLogical = 0x09,
  kMemo = 0x0C,
  kBinary = 0x0D,
  kFormattedMemo = 0x0E,
  kOle = 0x0F,
  kGraphic = 0x10,
  kTime = 0x14,
  kTimestamp = 0x15,
  kAutoIncrement = 0x16,
  kBcd = 0x17,
  kBytes = 0x18,
};

// The type for a code from a header, or nothing for an unknown code.
std::optional<FieldType> FieldTypeFromCode(std::uint8_t code);

// Paradox's letter for the type ('A', 'D', ..., '#', 'Y').
char FieldTypeLetter(FieldType type);

// M, B, F, O and G: a leader in the record, the rest in the .MB file.
bool IsBlobType(FieldType type);

// The bytes a field of this type and size byte takes in a record, or 0 when
// the size byte is not allowed for the type.
std::size_t FieldWidth(FieldType type, std::uint8_t size);

// The size of a blob field's descriptor that follows its leader.
inline constexpr std::size_t kBlobDescriptorSize = 10;
// Widths of the BCD value and its largest number of decimals.
inline constexpr std::size_t kBcdWidth = 17;
inline constexpr std::uint8_t kBcdMaxDecimals = 32;

}  // namespace goodsfix::format
