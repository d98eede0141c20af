// Which stored bytes a record's fields can hold: a record with a value no
// engine writes is damage, not data.
//
//   A  after the first zero byte only zero bytes (the engine pads with zeros)
//   L  0 (empty), 0x80 (false) or 0x81 (true)
//   D  empty, or a day within the years 9999 BC .. AD 9999
//   T  empty, or 0 .. 86,399,999 milliseconds
//   @  empty, or a finite number of milliseconds whose day lies in D's range
//   N $  empty, or a finite number (never NaN or infinite)
//   #  empty, or a first byte whose low six bits are the field's decimals
// Every other type (S I + Y and the blob fields) takes any bytes. The range
// of dates reaches before year 1: Paradox stores such dates, and real tables
// hold them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "tables/format/bytes.h"
#include "tables/format/header.h"

namespace goodsfix::format {

class ValueCheck {
 public:
  explicit ValueCheck(const TableHeader& header);

  // The index of the first field holding a value no engine writes, if any.
  // record: recordSize bytes.
  std::optional<std::size_t> badField(Bytes record) const;
  // In words, for a field badField() named: "field 3 (D): day 999999999
  // lies outside the years 9999 BC .. AD 9999".
  std::string describe(Bytes record, std::size_t field) const;

 private:
  enum class Rule : unsigned char { kAlpha, kLogical, kDate, kTime, kTimestamp, kDouble, kBcd };
  struct Checked {
    std::size_t field;
    std::size_t offset;
    std::size_t width;
    Rule rule;
    unsigned decimals;
  };
  static bool Fine(const Checked& c, Bytes value);
  static std::string Problem(const Checked& c, Bytes value);

  const TableHeader& header_;
  std::vector<Checked> checked_;
};

}  // namespace goodsfix::format
