// Field values: the exact bytes of known values, dates on the engine's day
// scale, BCD, and the dump's text forms.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/record_text.h"
#include "tables/escaped_text.h"
#include "tables/format/code_page.h"
#include "tables/format/data_block.h"
#include "tables/format/field_codec.h"

namespace goodsfix::format {
namespace {

// Reads two hex digits per byte; the i + 1 bound leaves out an odd last digit.
std::vector<std::uint8_t> Hex(const std::string& hex) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// A BCD field: the first byte, then zero or 0xFF digit bytes, then the last digit bytes.
std::vector<std::uint8_t> Bcd(const std::string& first, const std::string& last) {
  // A clear top bit marks a negative value: 42 is negative, C2 positive. 00 has that bit clear too
  // but begins an empty field, so it keeps the zero filling.
  const bool negative = (std::stoi(first, nullptr, 16) & 0x80) == 0 && first != "00";
  // The field is 17 bytes, 34 hex digits: with first C2 and last 0123 the loop adds 14 zero bytes.
  std::string hex = first;
  while (hex.size() + last.size() < 34) hex += negative ? "FF" : "00";
  return Hex(hex + last);
}

struct IntegerCase {
  std::int64_t value;
  const char* bytes;
};

// In two bytes 1 is 0001, stored as 8001, and -1 is FFFF, stored as 7FFF. With the top bit
// inverted, comparing the bytes as unsigned orders the values as numbers.
TEST(FieldCodecTest, IntegersUseBigEndianWithTheTopBitInverted) {
  const IntegerCase cases[] = {{1, "8001"}, {256, "8100"}, {-1, "7FFF"}, {32767, "FFFF"},
                               {0, "80000000"}, {-2, "7FFFFFFE"}, {2147483647, "FFFFFFFF"}};
  for (const auto& c : cases) {
    const auto expected = Hex(c.bytes);
    // The buffer's size gives EncodeInteger the width, here two or four bytes.
    std::vector<std::uint8_t> encoded(expected.size());
    EncodeInteger(encoded, c.value);
    EXPECT_EQ(encoded, expected) << c.value;
    EXPECT_EQ(DecodeInteger(expected), c.value) << c.bytes;
  }
}

// 1.0 is 3FF0 and zeros, and gains only the top bit: BFF0. -200.0 is C069 and zeros; with every
// byte inverted it becomes 3F96 and FF bytes.
TEST(FieldCodecTest, DoublesInvertTheSignBitOrEveryByte) {
  const struct {
    double value;
    const char* bytes;
  } cases[] = {{1.0, "BFF0000000000000"}, {-200.0, "3F96FFFFFFFFFFFF"}, {0.0, "8000000000000000"}};
  for (const auto& c : cases) {
    std::vector<std::uint8_t> encoded(8);
    EncodeDouble(encoded, c.value);
    EXPECT_EQ(encoded, Hex(c.bytes)) << c.value;
    EXPECT_EQ(DecodeDouble(Hex(c.bytes)), c.value);
  }
  // Negative zero has its sign bit set, so inverting every byte would give 7FFF and FF bytes. It
  // must be stored as plain zero, so that equal values have equal bytes.
  std::vector<std::uint8_t> negativeZero(8);
  EncodeDouble(negativeZero, -0.0);
  EXPECT_EQ(negativeZero, Hex("8000000000000000"));
}

// Year 0 exists on this scale and is a leap year, so its 366 days run from -365 to 0.
TEST(FieldCodecTest, DayNumbersCountFromFirstJanuaryOfYearOne) {
  const struct {
    std::int64_t day;
    const char* text;
  } cases[] = {{1, "0001-01-01"},     {719163, "1970-01-01"}, {728783, "1996-05-04"},
               {36160, "0100-01-01"}, {730179, "2000-02-29"}, {0, "0000-12-31"},
               {-365, "0000-01-01"}, {-366, "-0001-12-31"}, {3652059, "9999-12-31"}};
  for (const auto& c : cases) {
    EXPECT_EQ(cli::FormatDate(c.day), c.text) << c.day;
    EXPECT_EQ(DayNumberFromDate(DateFromDayNumber(c.day)), c.day);
  }
}

// A negative field holds each digit as 15 minus its value: FEDC reads as 0123, hence -1.23 with
// two decimals. In 00A0 with three decimals, A stands in the hundredths place and adds 10 * 0.01,
// hence 0.100.
TEST(FieldCodecTest, BcdDecodesSignDecimalsAndTheEmptyForms) {
  const struct {
    std::vector<std::uint8_t> bytes;
    int decimals;
    const char* text;  // nullptr: empty
  } cases[] = {
      {Bcd("C2", "0123"), 2, "1.23"},
      {Bcd("42", "FEDC"), 2, "-1.23"},
      {Bcd("C2", "0000"), 2, "0.00"},
      {Bcd("C0", "0001"), 0, "1"},
      {Bcd("00", "0000"), 2, nullptr},
      {Hex("46000000000000000000000000000000" "00"), 6, nullptr},  // the engine's empty value
      // A nibble above 9 counts with its value: ...0:0 reads as 0.1 + 0.01 * 0 ...
      {Bcd("C3", "00A0"), 3, "0.100"},
  };
  for (const auto& c : cases) {
    const auto text = DecodeBcd(c.bytes, c.decimals);
    if (c.text == nullptr) EXPECT_FALSE(text) << goodsfix::EscapeText(c.bytes);
    else EXPECT_EQ(text.value_or("(empty)"), c.text) << goodsfix::EscapeText(c.bytes);
  }
}

// addDataSize is the last record's offset from the first, so the count is addDataSize / 12 + 1:
// -12 gives 0, and 12 * 83 gives 84, a full block. One record more, a size that is no multiple of
// 12, or one below -12 gives no count.
TEST(FieldCodecTest, RecordsInBlockAcceptsOnlyCountsTheBlockCanHold) {
  const struct {
    std::int16_t addDataSize;
    std::optional<std::size_t> count;
  } cases[] = {{-12, 0}, {0, 1}, {12, 2}, {12 * 83, 84}, {12 * 84, std::nullopt},
               {13, std::nullopt}, {-1, std::nullopt}, {-24, std::nullopt}};
  for (const auto& c : cases)
    EXPECT_EQ(RecordsInBlock(c.addDataSize, 12, BlockCapacity(1024, 12)), c.count) << c.addDataSize;
}

TEST(RecordTextTest, DoublesUseTheShortestFormThatReadsBack) {
  EXPECT_EQ(cli::FormatDouble(40), "40");
  EXPECT_EQ(cli::FormatDouble(1.34), "1.34");
  EXPECT_EQ(cli::FormatDouble(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(cli::FormatDouble(-13.002), "-13.002");
}

// Times are milliseconds since midnight. A timestamp is the day number times 86400000 plus the
// time, so 39600000 on top of day 719163 is 11:00 on 1970-01-01.
TEST(RecordTextTest, TimesAndTimestamps) {
  EXPECT_EQ(cli::FormatTime(3601000), "01:00:01.000");
  EXPECT_EQ(cli::FormatTime(86399999), "23:59:59.999");
  EXPECT_EQ(cli::FormatTimestamp(719163.0 * 86400000 + 39600000), "1970-01-01 11:00:00.000");
}

TEST(RecordTextTest, TextEscapesControlHighBytesAndBackslash) {
  const std::vector<std::uint8_t> bytes = {'a', '\\', '\t', 0x7F, 0xE4, '#'};
  EXPECT_EQ(goodsfix::EscapeText(bytes), "a\\\\\\x09\\x7F\\xE4#");
}

// Empty input must return the hash's starting value unchanged.
TEST(RecordTextTest, Fnv1a64MatchesTheReferenceVectors) {
  EXPECT_EQ(cli::Fnv1a64({}), 0xcbf29ce484222325ull);
  const std::vector<std::uint8_t> a = {'a'};
  EXPECT_EQ(cli::Fnv1a64(a), 0xaf63dc4c8601ec8cull);
  const std::vector<std::uint8_t> foobar = {'f', 'o', 'o', 'b', 'a', 'r'};
  EXPECT_EQ(cli::Fnv1a64(foobar), 0x85944171f73967e8ull);
}

// The result is 0 when the name has no usable number: no digits, or 70000, which does not fit 16
// bits.
TEST(CodePageTest, NamesAreNumbersWithOrWithoutAPrefix) {
  EXPECT_EQ(ParseCodePageName("cp1251"), 1251);
  EXPECT_EQ(ParseCodePageName("Windows-1252"), 1252);
  EXPECT_EQ(ParseCodePageName("IBM866"), 866);
  EXPECT_EQ(ParseCodePageName("936"), 936);
  EXPECT_EQ(ParseCodePageName("x"), 0);
  EXPECT_EQ(ParseCodePageName("cp"), 0);
  EXPECT_EQ(ParseCodePageName("70000"), 0);
}

}  // namespace
}  // namespace goodsfix::format
