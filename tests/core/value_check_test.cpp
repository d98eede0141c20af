// Values no engine writes, field type by field type: each row a stored
// value and whether the record holding it is taken.
#include <gtest/gtest.h>

#include <string>

#include "tables/format/field_codec.h"
#include "tables/format/header.h"
#include "tables/format/value_check.h"
#include "tests/support/table_fixture.h"

namespace goodsfix::format {
namespace {

// One row of the table below. The size is what the field's header entry says, which for type 0x17
// is not the stored width: there size is 2 but bytes holds 17.
struct ValueCase {
  const char* name;
  std::uint8_t type;
  std::uint8_t size;
  std::string bytes;  // the field's stored bytes
  bool fine;
};

// 730000 = 1999-09-06; -366 = 1 Jan 1 BC; 3652060 = 1 Jan 10000.
std::string Day(std::int64_t day) {
  // Serves dates and times alike, as both are stored as four-byte integers: a day number for the
  // one, milliseconds since midnight for the other.
  std::string b(4, '\0');
  EncodeInteger(MutableBytes(reinterpret_cast<std::uint8_t*>(b.data()), 4), day);
  return b;
}

std::string Number(double v) {
  std::string b(8, '\0');
  EncodeDouble(MutableBytes(reinterpret_cast<std::uint8_t*>(b.data()), 8), v);
  return b;
}

// Several rows sit right at a limit: 86400000 is 24 * 60 * 60 * 1000, one more than the last
// millisecond of a day. In the two BCD rows the low six bits of the first byte give the decimals,
// so C2 agrees with the field's 2 and C5, meaning 5, does not. Literals with zero bytes carry a
// length so that they are not cut short.
const ValueCase kCases[] = {
    {"AlphaText", 0x01, 8, std::string("abc\0\0\0\0\0", 8), true},
    {"AlphaFull", 0x01, 8, "abcdefgh", true},
    {"AlphaBytesAfterPadding", 0x01, 8, std::string("ab\0\0x\0\0\0", 8), false},
    {"LogicalEmpty", 0x09, 1, std::string(1, '\0'), true},
    {"LogicalTrue", 0x09, 1, "\x81", true},
    {"LogicalOther", 0x09, 1, "\x41", false},
    {"DateEmpty", 0x02, 4, std::string(4, '\0'), true},
    {"DateInRange", 0x02, 4, Day(730000), true},
    {"DateBeforeYearOne", 0x02, 4, Day(-366), true},
    {"DateAfterYear9999", 0x02, 4, Day(3652060), false},
    {"TimeOfDay", 0x14, 4, Day(3601000), true},
    {"TimePastMidnight", 0x14, 4, Day(86400000), false},
    {"NumberFinite", 0x06, 8, Number(-200.5), true},
    {"NumberInfinite", 0x06, 8, Number(1.0 / 0.0), false},
    {"NumberNaN", 0x05, 8, std::string("\xFF\xF8\x00\x00\x00\x00\x00\x00", 8), false},
    {"BcdOfItsDecimals", 0x17, 2, "\xC2" + std::string(16, '\0'), true},
    {"BcdOfOtherDecimals", 0x17, 2, "\xC5" + std::string(16, '\x11'), false},
    {"LongAnything", 0x04, 4, "\x01\x02\x03\x04", true},
};

class ValueCheckCases : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueCheckCases, TakesOnlyValuesAnEngineWrites) {
  const ValueCase& c = GetParam();
  testing::TableFixture t({{0x04, 4, "Id"}, {c.type, c.size, "F"}});
  const std::string bytes = t.header();
  const TableHeader header = ParseTableHeader(Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  // The leading four bytes are an Id of 1, big-endian with the sign bit flipped. They are valid,
  // so a complaint can only be about the second field.
  const std::string record = std::string("\x80\x00\x00\x01", 4) + c.bytes;
  const Bytes view(reinterpret_cast<const std::uint8_t*>(record.data()), record.size());
  const ValueCheck check(header);
  const auto bad = check.badField(view);
  EXPECT_EQ(!bad.has_value(), c.fine);
  if (bad) {
    // Fields are numbered from 1 in the description, so "F" behind "Id" must appear as field 2.
    EXPECT_NE(check.describe(view, *bad).find("field 2 ("), std::string::npos) << check.describe(view, *bad);
  }
}

// The row names become test names unchanged, so each must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, ValueCheckCases, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace goodsfix::format
