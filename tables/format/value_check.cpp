/*
 * Judges whether stored field bytes are ones the engine writes. The constructor turns the header's
 * fields into a list of rules with offsets and widths, so checking a record is one pass over that
 * list with no look back at the field types. badField() runs Fine() on each entry and stops at the
 * first failure; describe() then finds the same entry again and has Problem() put the reason into
 * words. Fine() and Problem() state the same rules twice and have to be changed together.
 */
#include "tables/format/value_check.h"

#include <cmath>
#include <cstring>

#include "tables/format/field_codec.h"

namespace goodsfix::format {

namespace {

// Days of 1 Jan 9999 BC (astronomical year -9998) and 31 Dec AD 9999.
const std::int64_t kFirstDay = DayNumberFromDate({-9998, 1, 1});
const std::int64_t kLastDay = DayNumberFromDate({9999, 12, 31});

// A value that fills its whole width has no zero byte and passes. With width 4, "AB" and two zeros
// passes, while "A", zero, "B", zero fails.
bool AlphaPadded(Bytes value) {
  const void* zero = std::memchr(value.data(), 0, value.size());
  if (zero == nullptr) return true;
  const std::size_t at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - value.data());
  return IsAllZero(value.subspan(at));
}

bool DayInRange(std::int64_t day) { return day >= kFirstDay && day <= kLastDay; }

}  // namespace

// Keeps a reference to the header for describe(), so the header must outlive this object. Types
// without a rule get no entry, and their bytes are never looked at.
ValueCheck::ValueCheck(const TableHeader& header) : header_(header) {
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    const Field& f = header.fields[i];
    std::optional<Rule> rule;
    switch (f.type) {
      case FieldType::kAlpha: rule = Rule::kAlpha; break;
      case FieldType::kLogical: rule = Rule::kLogical; break;
      case FieldType::kDate: rule = Rule::kDate; break;
      case FieldType::kTime: rule = Rule::kTime; break;
      case FieldType::kTimestamp: rule = Rule::kTimestamp; break;
      case FieldType::kNumber:
      case FieldType::kMoney: rule = Rule::kDouble; break;
      case FieldType::kBcd: rule = Rule::kBcd; break;
      default: break;
    }
    // The size byte is stored as the decimals, which only the BCD rule reads.
    if (rule) checked_.push_back({i, f.offset, f.width, *rule, f.size});
  }
}

std::optional<std::size_t> ValueCheck::badField(Bytes record) const {
  for (const Checked& c : checked_) {
    if (!Fine(c, record.subspan(c.offset, c.width))) return c.field;
  }
  return std::nullopt;
}

// The same judgement as Problem(), without words: this runs for every field
// of every record read.
bool ValueCheck::Fine(const Checked& c, Bytes value) {
  switch (c.rule) {
    case Rule::kAlpha:
      return AlphaPadded(value);
    case Rule::kLogical:
      return value[0] == 0 || value[0] == 0x80 || value[0] == 0x81;
    case Rule::kDouble: {
      // Stored with the sign bit flipped, a negative value inverted: the
      // exponent's eleven bits all set mean infinite or NaN.
      const unsigned flip = (value[0] & 0x80) != 0 ? 0x00 : 0xFF;
      const unsigned exponent = (((value[0] ^ flip) & 0x7Fu) << 4) | (((value[1] ^ flip) & 0xFFu) >> 4);
      // An empty value has its top bit clear, so it is inverted above and its exponent comes out
      // as 0x7FF; without the zero test every empty number would be refused. For comparison, 1.0
      // is stored as BF F0 and gives 0x3FF.
      return exponent != 0x7FF || IsAllZero(value);
    }
    case Rule::kBcd:
      // An empty value has 0 in these bits, which would fail in a field with 2 decimals, hence the
      // second test.
      return (value[0] & 0x3F) == c.decimals || IsAllZero(value);
    case Rule::kDate:
      return IsAllZero(value) || DayInRange(DecodeInteger(value));
    case Rule::kTime: {
      if (IsAllZero(value)) return true;
      const std::int64_t ms = DecodeInteger(value);
      return ms >= 0 && ms < kMillisecondsPerDay;
    }
    case Rule::kTimestamp: {
      if (IsAllZero(value)) return true;
      const double ms = DecodeDouble(value);
      if (!std::isfinite(ms)) return false;
      // floor, not truncation: -1 ms belongs to day -1, not day 0. The day stays a double because
      // a huge finite value might not fit an integer.
      const double day = std::floor(ms / static_cast<double>(kMillisecondsPerDay));
      return day >= static_cast<double>(kFirstDay) && day <= static_cast<double>(kLastDay);
    }
  }
  return true;
}

// Empty when the (non-empty) value is one the engine writes.
std::string ValueCheck::Problem(const Checked& c, Bytes value) {
  // The date, time, timestamp, number and BCD cases do not test for empty values, so call this
  // only for a value Fine() has refused.
  switch (c.rule) {
    case Rule::kAlpha:
      return AlphaPadded(value) ? "" : "bytes after the zero padding";
    case Rule::kLogical:
      return value[0] == 0 || value[0] == 0x80 || value[0] == 0x81
                 ? ""
                 : "logical byte " + std::to_string(value[0]) + " is none of 0, 128, 129";
    case Rule::kDate: {
      const std::int64_t day = DecodeInteger(value);
      return DayInRange(day) ? "" : "day " + std::to_string(day) + " lies outside the years 9999 BC .. AD 9999";
    }
    case Rule::kTime: {
      const std::int64_t ms = DecodeInteger(value);
      return ms >= 0 && ms < kMillisecondsPerDay ? "" : "time " + std::to_string(ms) + " ms is not within a day";
    }
    case Rule::kTimestamp: {
      const double ms = DecodeDouble(value);
      if (!std::isfinite(ms)) return "timestamp is not a finite number";
      const double day = std::floor(ms / static_cast<double>(kMillisecondsPerDay));
      return day >= static_cast<double>(kFirstDay) && day <= static_cast<double>(kLastDay)
                 ? ""
                 : "timestamp lies outside the years 9999 BC .. AD 9999";
    }
    case Rule::kDouble:
      return std::isfinite(DecodeDouble(value)) ? "" : "number is not finite";
    case Rule::kBcd:
      return (value[0] & 0x3F) == c.decimals
                 ? ""
                 : "BCD value for " + std::to_string(c.decimals) + " decimals says " +
                       std::to_string(value[0] & 0x3F);
  }
  return "";
}

std::string ValueCheck::describe(Bytes record, std::size_t field) const {
  for (const Checked& c : checked_) {
    if (c.field != field) continue;
    return "field " + std::to_string(field + 1) + " (" + FieldTypeLetter(header_.fields[field].type) +
           "): " + Problem(c, record.subspan(c.offset, c.width));
  }
  // Reached for a field that has no rule: field index 3 gives just "field 4".
  return "field " + std::to_string(field + 1);
}

}  // namespace goodsfix::format
