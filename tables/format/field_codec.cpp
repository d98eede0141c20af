/*
 * Converts the bytes of a record's fields to integers, doubles, decimal text and blob descriptors,
 * and day numbers to calendar dates and back. The integer and double codecs apply or undo the sign
 * change that makes stored bytes sort by value. They do not look for empty fields, so a caller
 * tests IsAllZero first; DecodeBcd makes that test itself.
 */
#include "tables/format/field_codec.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "tables/format/field_type.h"

namespace goodsfix::format {

bool IsAllZero(Bytes field) {
  return std::all_of(field.begin(), field.end(), [](std::uint8_t b) { return b == 0; });
}

std::int64_t DecodeInteger(Bytes field) {
  if (field.empty() || field.size() > 8) throw FormatError("integer field of bad width");
  std::uint64_t raw = field[0] ^ 0x80u;
  for (std::size_t i = 1; i < field.size(); ++i) raw = (raw << 8) | field[i];
  const unsigned shift = static_cast<unsigned>(64 - 8 * field.size());
  // Moves the field's sign bit to bit 63 and shifts back arithmetically to extend it: 7F FF
  // becomes FFFF, then -1.
  return static_cast<std::int64_t>(raw << shift) >> shift;
}

void EncodeInteger(MutableBytes field, std::int64_t value) {
  auto raw = static_cast<std::uint64_t>(value);
  // Fills from the last byte back; high bits of a value too wide for the field are dropped.
  for (std::size_t i = field.size(); i-- > 0;) {
    field[i] = static_cast<std::uint8_t>(raw);
    raw >>= 8;
  }
  if (!field.empty()) field[0] ^= 0x80;
}

double DecodeDouble(Bytes field) {
  std::uint64_t raw = DecodeBe64(field, 0);
  if (raw & 0x8000000000000000ull) raw &= ~0x8000000000000000ull;
  else raw = ~raw;
  return std::bit_cast<double>(raw);
}

void EncodeDouble(MutableBytes field, double value) {
  // -0.0 compares equal to 0.0; left alone it would be stored as 7F FF.. and sort below zero.
  if (value == 0.0) value = 0.0;  // no negative zero
  std::uint64_t raw = std::bit_cast<std::uint64_t>(value);
  if (raw & 0x8000000000000000ull) raw = ~raw;
  else raw |= 0x8000000000000000ull;
  EncodeBe64(field, 0, raw);
}

// Days from civil and back, after Howard Hinnant's public-domain algorithms,
// shifted so that 1 Jan 0001 is day 1.
namespace {
// Day 1 (1 Jan 0001) is day 306 of the era that starts on 1 Mar 0000.
constexpr std::int64_t kDaysTo0001 = 305;
// Rounds down where C++ division truncates, so FloorDiv(-1, 400) is -1 and the remainder within
// the era stays non-negative.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }
}  // namespace

std::int64_t DayNumberFromDate(const CivilDate& date) {
  // Years run from March, so a leap day falls at the end; 1 Jan 0001 has y 0, mp 10 and doy 306,
  // giving day 1.
  const std::int64_t y = date.year - (date.month <= 2 ? 1 : 0);
  const std::int64_t era = FloorDiv(y, 400);
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = (date.month + 9) % 12;
  const std::int64_t doy = (153 * mp + 2) / 5 + date.day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - kDaysTo0001;
}

CivilDate DateFromDayNumber(std::int64_t day) {
  const std::int64_t z = day + kDaysTo0001;
  const std::int64_t era = FloorDiv(z, 146097);
  const std::int64_t doe = z - era * 146097;
  // Takes out leap days before dividing: the era's last day, 146096, becomes 145999 and gives year
  // 399, not 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  CivilDate date;
  date.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  date.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  date.year = yoe + era * 400 + (date.month <= 2 ? 1 : 0);
  return date;
}

namespace {

// Adds nibble values at their decimal positions and carries, so that digits
// above 9 read as the sum the engine computes.
std::vector<int> NormalisedDigits(Bytes digits, bool negative) {
  std::vector<int> out(digits.size() * 2 + 1, 0);  // one more place for a carry
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const int byte = negative ? (digits[i] ^ 0xFF) : digits[i];
    out[1 + 2 * i] = byte >> 4;
    out[2 + 2 * i] = byte & 0x0F;
  }
  // Works from the last digit so each carry arrives before its place is reduced: 1 and 12 become 2
  // and 2.
  for (std::size_t i = out.size(); i-- > 1;) {
    out[i - 1] += out[i] / 10;
    out[i] %= 10;
  }
  return out;
}

}  // namespace

std::optional<std::string> DecodeBcd(Bytes field, int decimals) {
  RequireRange(field, 0, kBcdWidth);
  const Bytes digits = field.subspan(1, kBcdWidth - 1);
  if (IsAllZero(field)) return std::nullopt;
  const bool negative = (field[0] & 0x80) == 0;
  // Has to precede the inversion, which would turn these zero bytes into nibbles of 15.
  if (negative && IsAllZero(digits)) return std::nullopt;
  const std::vector<int> d = NormalisedDigits(digits, negative);
  // decimals must be 0 to 32; at 32 only the carry place remains before the point.
  const std::size_t fractionStart = d.size() - static_cast<std::size_t>(decimals);
  std::size_t first = 0;
  while (first + 1 < fractionStart && d[first] == 0) ++first;
  std::string text;
  bool nonZero = std::any_of(d.begin(), d.end(), [](int v) { return v != 0; });
  if (negative && nonZero) text += '-';
  for (std::size_t i = first; i < fractionStart; ++i) text += static_cast<char>('0' + d[i]);
  if (decimals > 0) {
    text += '.';
    for (std::size_t i = fractionStart; i < d.size(); ++i) text += static_cast<char>('0' + d[i]);
  }
  return text;
}

BlobDescriptor DecodeBlobDescriptor(Bytes field) {
  if (field.size() < kBlobDescriptorSize) throw FormatError("blob field shorter than 10 bytes");
  const std::size_t at = field.size() - kBlobDescriptorSize;
  BlobDescriptor d;
  d.leader = field.subspan(0, at);
  const std::uint32_t pointer = DecodeLe32(field, at);
  // A pointer of 0x00012003 splits into offset 0x12000 and index 3.
  d.offset = pointer & 0xFFFFFF00u;
  d.index = static_cast<std::uint8_t>(pointer & 0xFF);
  d.length = DecodeLe32(field, at + 4);
  d.modification = DecodeLe16(field, at + 8);
  return d;
}

}  // namespace goodsfix::format
