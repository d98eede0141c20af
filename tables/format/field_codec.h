// Field values inside records.
//
// Byte order: big-endian, with the top bit of the first byte inverted, so
// that all-zero bytes mean an empty value and memcmp order is value order:
//
//   S (2), I (4), + (4), D (4), T (4): two's complement; first byte ^= 0x80
//   N, $, @ (8, IEEE double): value >= 0: first byte ^= 0x80;
//                             value < 0: every byte inverted
//   L (1): 0x80 false, 0x81 true
//   D: days with 1 Jan 0001 = 1 (proleptic Gregorian)
//   T: milliseconds since midnight
//   @: milliseconds, day * 86400000 + ms of the day, on D's day scale
//   # (17 bytes): byte 0 = sign (0x80 positive) | 0x40 | decimals; bytes 1..16
//       hold 32 packed decimal digits, high nibble first, the last
//       `decimals` digits the fraction; negative values have every digit
//       byte inverted.
//   A: bytes in the table's code page, NUL padded.
//   Blob fields (M B F O G): a leader (size - 10 bytes, a copy of the
//   value's start) then 10 bytes, little-endian: u32 offset | slot index,
//   u32 length, u16 modification number.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tables/format/bytes.h"

namespace goodsfix::format {

// True when every byte is zero: the empty value of every type.
bool IsAllZero(Bytes field);

// S, I, +, D, T fields (2 or 4 bytes). Precondition: not all zero.
std::int64_t DecodeInteger(Bytes field);
void EncodeInteger(MutableBytes field, std::int64_t value);

// N, $, @ fields (8 bytes). Precondition: not all zero.
double DecodeDouble(Bytes field);
void EncodeDouble(MutableBytes field, double value);

struct CivilDate {
  std::int64_t year = 1;  // astronomical: 0 is 1 BC, -1 is 2 BC
  int month = 1;
  int day = 1;
};
// Day numbers of D fields (1 Jan 0001 = 1).
CivilDate DateFromDayNumber(std::int64_t day);
std::int64_t DayNumberFromDate(const CivilDate& date);

inline constexpr std::int64_t kMillisecondsPerDay = 86400000;

// The value of a BCD field as decimal text with exactly `decimals` digits
// after the point ("-1.23", "0.00", "12"); nothing for an empty value (all
// zero, or the engine's empty form: negative sign with all digit bytes 0).
// Digit nibbles above 9, which some writers leave, count with their value
// (the number is the sum of nibble * 10^position).
std::optional<std::string> DecodeBcd(Bytes field, int decimals);

struct BlobDescriptor {
  Bytes leader;               // the leader bytes in the record
  std::uint32_t offset = 0;   // of the .MB block (multiple of 4096)
  std::uint8_t index = 0;     // 0xFF: single blob block; else the slot
  std::uint32_t length = 0;   // of the value; 0 = empty
  std::uint16_t modification = 0;
};
// field: the whole blob field (leader and descriptor).
BlobDescriptor DecodeBlobDescriptor(Bytes field);

}  // namespace goodsfix::format
