// The fast text form of doubles is exactly what printf's shortest
// round-tripping %.15g / %.16g / %.17g gives, over values of every kind.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "cli/value_text.h"

namespace goodsfix::cli {
namespace {

// Tries 15, 16 and then 17 significant digits and keeps the first text that strtod reads back as
// the same value. Seventeen digits are enough for a double, so that form needs no check. 0.1 stops
// at 15 digits, while 0.1 + 0.2 goes on to 17 and gives 0.30000000000000004.
std::string PrintfForm(double value) {
  char buffer[64];
  for (int precision : {15, 16, 17}) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
    if (precision == 17 || std::strtod(buffer, nullptr) == value) break;
  }
  return buffer;
}

std::string Ours(double value) {
  TextBuffer out;
  AppendDouble(out, value);
  return out.str();
}

// Copies the bit pattern with memcpy, since reading the integer through a double pointer would be
// undefined behaviour.
double FromBits(std::uint64_t bits) {
  double value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

TEST(ValueTextTest, DoublesMatchPrintfsShortestRoundTrippingForm) {
  // Several values sit where %g changes form: 999999999999999 is written out at 15 digits while
  // 1e15 takes an exponent, as does 9.99e-5 but not 1e-4.
  const double edges[] = {0.0, -0.0, 1, -1, 0.1, 0.5, 1e-4, 9.99e-5, 1e-5, 123456789012345.0,
                          1e15, 999999999999999.0, 1e16, 1e21, 1e22, 1e-300, 5e-324,
                          std::numeric_limits<double>::max(), std::numeric_limits<double>::min(),
                          0.1 + 0.2, 100, 12.5, 1234.5678, 9007199254740993.0, 2.5e-5,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
  for (double value : edges) EXPECT_EQ(Ours(value), PrintfForm(value)) << PrintfForm(value);

  // The fixed seed gives the same values on each run, so a mismatch can be repeated.
  std::mt19937_64 random(20240517);
  for (int i = 0; i < 200000; ++i) {
    double value = 0;
    switch (i % 4) {
      case 0: value = FromBits(random()); break;                             // any bits
      case 1: value = static_cast<double>(random() % 100000000) / 100; break;  // money
      case 2: value = static_cast<double>(static_cast<std::int64_t>(random())) /
                      std::pow(10.0, static_cast<double>(random() % 25)); break;
      case 3: value = std::ldexp(1.0, static_cast<int>(random() % 2000) - 1000); break;  // powers of 2
    }
    // Random bits can form a NaN, which equals nothing, so the read-back test in PrintfForm has no
    // meaning for it.
    if (std::isnan(value)) continue;
    ASSERT_EQ(Ours(value), PrintfForm(value)) << PrintfForm(value);
  }
}

TEST(ValueTextTest, DatesAndTimesBeyondTheUsualRange) {
  TextBuffer out;
  // Day 1 is 0001-01-01 and a year 0 is counted: day 0 is the last day of year 0, day -731 the
  // last of year -2, and -800 lies 69 days before that, on 23 October.
  AppendDate(out, 1);
  out += '|';
  AppendDate(out, -800);
  out += '|';
  AppendDate(out, 3652059);
  out += '|';
  // Times are in milliseconds. A negative one keeps its sign in front, and hours run past 24
  // instead of wrapping.
  AppendTime(out, -1500);
  out += '|';
  AppendTime(out, 100 * 3600000LL);
  EXPECT_EQ(out.str(), "0001-01-01|-0002-10-23|9999-12-31|-00:00:01.500|100:00:00.000");
}

}  // namespace
}  // namespace goodsfix::cli
