/*
 * Maps header type codes to FieldType and derives from a type its letter, whether it is a blob,
 * and its width in a record. A raw code goes through FieldTypeFromCode first; FieldWidth then
 * combines the type with the size byte, and its 0 means the pair is not allowed.
 */
#include "tables/format/field_type.h"

namespace goodsfix::format {

std::optional<FieldType> FieldTypeFromCode(std::uint8_t code) {
  switch (code) {
    case 0x01: case 0x02: case 0x03: case 0x04: case 0x05: case 0x06: case 0x09:
    case 0x0C: case 0x0D: case 0x0E: case 0x0F: case 0x10:
    case 0x14: case 0x15: case 0x16: case 0x17: case 0x18:
      // The cases above match the enumerators one for one, so a new type needs its code there as
      // well or it is reported as unknown.
      return static_cast<FieldType>(code);
    default:
      return std::nullopt;
  }
}

char FieldTypeLetter(FieldType type) {
  switch (type) {
    case FieldType::kAlpha: return 'A';
    case FieldType::kDate: return 'D';
    case FieldType::kShort: return 'S';
    case FieldType::kLong: return 'I';
    case FieldType::kMoney: return '$';
    case FieldType::kNumber: return 'N';
    case FieldType::kLogical: return 'L';
    case FieldType::kMemo: return 'M';
    case FieldType::kBinary: return 'B';
    case FieldType::kFormattedMemo: return 'F';
    case FieldType::kOle: return 'O';
    case FieldType::kGraphic: return 'G';
    case FieldType::kTime: return 'T';
    case FieldType::kTimestamp: return '@';
    case FieldType::kAutoIncrement: return '+';
    case FieldType::kBcd: return '#';
    case FieldType::kBytes: return 'Y';
  }
  // Reached only by a value that is no enumerator, since the switch names each one.
  return '?';
}

bool IsBlobType(FieldType type) {
  switch (type) {
    case FieldType::kMemo: case FieldType::kBinary: case FieldType::kFormattedMemo:
    case FieldType::kOle: case FieldType::kGraphic:
      return true;
    default:
      return false;
  }
}

namespace {

std::size_t Fixed(std::uint8_t size, std::size_t width) { return size == width ? width : 0; }

}  // namespace

std::size_t FieldWidth(FieldType type, std::uint8_t size) {
  switch (type) {
    case FieldType::kAlpha:
    case FieldType::kBytes:
      return size >= 1 ? size : 0;
    case FieldType::kShort:
      return Fixed(size, 2);
    case FieldType::kDate: case FieldType::kLong: case FieldType::kTime:
    case FieldType::kAutoIncrement:
      return Fixed(size, 4);
    case FieldType::kMoney: case FieldType::kNumber: case FieldType::kTimestamp:
      return Fixed(size, 8);
    case FieldType::kLogical:
      return Fixed(size, 1);
    case FieldType::kMemo:
      // A memo needs at least one leader byte, so sizes 11 to 250 pass; the other blob types also
      // accept 10.
      return size >= kBlobDescriptorSize + 1 && size <= kBlobDescriptorSize + 240 ? size : 0;
    case FieldType::kBinary: case FieldType::kFormattedMemo: case FieldType::kOle:
    case FieldType::kGraphic:
      return size >= kBlobDescriptorSize && size <= kBlobDescriptorSize + 240 ? size : 0;
    case FieldType::kBcd:
      // Here size counts decimals, not bytes: 2 gives width 17 and 33 gives 0.
      return size <= kBcdMaxDecimals ? kBcdWidth : 0;
  }
  return 0;
}

}  // namespace goodsfix::format
