#include "tables/engine/value_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "tables/format/field_codec.h"

namespace goodsfix::engine {

namespace fmt = goodsfix::format;

namespace {

// Appends value as decimal digits, at least width of them.
void AppendDigits(std::string& out, std::uint64_t value, int width) {
  char buffer[24];
  char* end = buffer + sizeof buffer;
  char* p = end;
  do {
    *--p = static_cast<char>('0' + value % 10);
    value /= 10;
    --width;
  } while (value != 0 || width > 0);
  out.append(p, end);
}

// printf's %.<precision>g, through the standard library's exact conversion.
std::string_view General(char (&buffer)[40], double value, int precision) {
  const auto result = std::to_chars(buffer, buffer + sizeof buffer - 1, value,
                                    std::chars_format::general, precision);
  *result.ptr = '\0';
  return {buffer, static_cast<std::size_t>(result.ptr - buffer)};
}

// The shortest digits that read back as value have n significant digits and
// exponent x. When n <= 15 they are exactly what %.15g prints: the value
// lies within half an ulp of them, far closer than half a step of the
// 15-digit grid, so rounding to 15 digits lands on them. printf's %g then
// writes x < -4 or x >= 15 in exponent form, else positional, without
// trailing zeros, which the shortest digits never have. (Not so for
// subnormal values, whose ulp is far wider.)
bool AppendShortest(std::string& out, double value) {
  char buffer[40];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e = text.find('e');
  const bool negative = text[0] == '-';
  std::string_view mantissa = text.substr(negative ? 1 : 0, e - (negative ? 1 : 0));
  char digits[24];
  std::size_t n = 0;
  for (char c : mantissa)
    if (c != '.') digits[n++] = c;
  if (n > 15) return false;
  int x = 0;
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), x);
  if (x < -4 || x >= 15) {
    out.append(text);
    return true;
  }
  if (negative) out += '-';
  if (x < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-x - 1), '0');
    out.append(digits, n);
    return true;
  }
  const auto whole = static_cast<std::size_t>(x) + 1;
  if (n <= whole) {
    out.append(digits, n);
    out.append(whole - n, '0');
  } else {
    out.append(digits, whole);
    out += '.';
    out.append(digits + whole, n - whole);
  }
  return true;
}

}  // namespace

void AppendInteger(std::string& out, std::int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void AppendDouble(std::string& out, double value) {
  char buffer[40];
  if (!std::isfinite(value)) {
    out.append(General(buffer, value, 15));
    return;
  }
  if (value == 0) {
    out += std::signbit(value) ? "-0" : "0";
    return;
  }
  if (std::isnormal(value) && AppendShortest(out, value)) return;
  // As printf: the first precision that reads back.
  for (int precision : {15, 16, 17}) {
    const std::string_view text = General(buffer, value, precision);
    if (precision == 17 || std::strtod(buffer, nullptr) == value) {
      out.append(text);
      return;
    }
  }
}

void AppendDate(std::string& out, std::int64_t dayNumber) {
  const fmt::CivilDate date = fmt::DateFromDayNumber(dayNumber);
  if (date.year < 0) out += '-';
  AppendDigits(out, static_cast<std::uint64_t>(date.year < 0 ? -date.year : date.year), 4);
  out += '-';
  AppendDigits(out, static_cast<std::uint64_t>(date.month), 2);
  out += '-';
  AppendDigits(out, static_cast<std::uint64_t>(date.day), 2);
}

void AppendTime(std::string& out, std::int64_t ms) {
  const bool negative = ms < 0;
  const std::uint64_t v = negative ? 0 - static_cast<std::uint64_t>(ms) : static_cast<std::uint64_t>(ms);
  if (negative) out += '-';
  AppendDigits(out, v / 3600000, 2);
  out += ':';
  AppendDigits(out, v / 60000 % 60, 2);
  out += ':';
  AppendDigits(out, v / 1000 % 60, 2);
  out += '.';
  AppendDigits(out, v % 1000, 3);
}

void AppendTimestamp(std::string& out, double milliseconds) {
  if (!std::isfinite(milliseconds) || std::fabs(milliseconds) > 9.0e18) {
    AppendDouble(out, milliseconds);
    return;
  }
  const auto total = static_cast<std::int64_t>(std::llround(milliseconds));
  std::int64_t day = total / fmt::kMillisecondsPerDay;
  std::int64_t ms = total % fmt::kMillisecondsPerDay;
  if (ms < 0) {
    ms += fmt::kMillisecondsPerDay;
    --day;
  }
  AppendDate(out, day);
  out += ' ';
  AppendTime(out, ms);
}

}  // namespace goodsfix::engine
