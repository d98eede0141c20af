#include "cli/value_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "tables/format/field_codec.h"

namespace goodsfix::cli {

namespace fmt = goodsfix::format;

namespace {

// Room enough for any one value written here.
constexpr std::size_t kRoom = 64;

constexpr char kTwoDigits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes value below 100 as two digits.
char* PutTwoDigits(char* p, std::uint64_t value) {
  p[0] = kTwoDigits[2 * value];
  p[1] = kTwoDigits[2 * value + 1];
  return p + 2;
}

// Writes value as decimal digits, at least width of them.
char* PutDigits(char* p, std::uint64_t value, int width) {
  char buffer[24];
  char* end = buffer + sizeof buffer;
  char* q = end;
  do {
    *--q = static_cast<char>('0' + value % 10);
    value /= 10;
    --width;
  } while (value != 0 || width > 0);
  std::memcpy(p, q, static_cast<std::size_t>(end - q));
  return p + (end - q);
}

char* PutInteger(char* p, std::int64_t value) { return std::to_chars(p, p + 24, value).ptr; }

// printf's %.<precision>g, through the standard library's exact conversion.
char* PutGeneral(char* p, double value, int precision) {
  return std::to_chars(p, p + 40, value, std::chars_format::general, precision).ptr;
}

// Values of few decimals, as money and most numbers hold: m = value * 10^k
// an integer of at most 15 digits for a k <= 4, and m / 10^k (a correctly
// rounded division of exact values, so what reading the text back gives)
// equal to value. The text is then a decimal of at most 15 digits that
// reads back as value, which is what %.15g prints (see PutShortest),
// positional since value >= 10^-4 and < 10^15, without trailing zeros.
char* PutFewDecimals(char* p, double value) {
  static constexpr double kScale[] = {1, 10, 100, 1000, 10000};
  for (int k = 0; k <= 4; ++k) {
    const double m = value * kScale[k];
    if (!(m > -1e15 && m < 1e15)) continue;
    const auto whole = static_cast<std::int64_t>(m);
    if (static_cast<double>(whole) != m) continue;
    if (m / kScale[k] != value) return nullptr;
    auto digits = static_cast<std::uint64_t>(whole < 0 ? -whole : whole);
    int decimals = k;  // m may be found at a k one too high: 1.5 as 150 / 100
    for (; decimals > 0 && digits % 10 == 0; --decimals) digits /= 10;
    char buffer[24];
    char* end = buffer + sizeof buffer;
    char* q = end;
    int i = 0;
    do {
      if (i == decimals && decimals > 0) *--q = '.';
      *--q = static_cast<char>('0' + digits % 10);
      digits /= 10;
      ++i;
    } while (digits != 0 || i <= decimals);
    if (m < 0) *--q = '-';
    std::memcpy(p, q, static_cast<std::size_t>(end - q));
    return p + (end - q);
  }
  return nullptr;
}

// The shortest digits that read back as value have n significant digits and
// exponent x. When n <= 15 they are exactly what %.15g prints: a normal
// value lies within half an ulp of them, far closer than half a step of the
// 15-digit grid, so rounding to 15 digits lands on them. printf's %g then
// writes x < -4 or x >= 15 in exponent form, else positional, without
// trailing zeros, which the shortest digits never have. (Not so for
// subnormal values, whose ulp is far wider.) nullptr when n > 15.
char* PutShortest(char* p, double value) {
  char buffer[40];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
  const std::size_t e = text.find('e');
  const bool negative = text[0] == '-';
  char digits[24];
  std::size_t n = 0;
  for (char c : text.substr(negative ? 1 : 0, e - (negative ? 1 : 0)))
    if (c != '.') digits[n++] = c;
  if (n > 15) return nullptr;
  int x = 0;
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), x);
  if (x < -4 || x >= 15) {
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
  }
  if (negative) *p++ = '-';
  if (x < 0) {
    *p++ = '0';
    *p++ = '.';
    for (int i = -1; i > x; --i) *p++ = '0';
    std::memcpy(p, digits, n);
    return p + n;
  }
  const auto whole = static_cast<std::size_t>(x) + 1;
  for (std::size_t i = 0; i < std::max(n, whole); ++i) {
    if (i == whole) *p++ = '.';
    *p++ = i < n ? digits[i] : '0';
  }
  return p;
}

char* PutDouble(char* p, double value) {
  if (value == 0) {
    if (std::signbit(value)) *p++ = '-';
    *p++ = '0';
    return p;
  }
  if (std::isnormal(value)) {
    if (char* end = PutFewDecimals(p, value)) return end;
    if (char* end = PutShortest(p, value)) return end;
  }
  // As printf: the first precision that reads back.
  for (int precision : {15, 16}) {
    char* end = PutGeneral(p, value, precision);
    *end = '\0';  // inside the room, past what is kept
    if (std::strtod(p, nullptr) == value) return end;
  }
  return PutGeneral(p, value, 17);
}

char* PutDate(char* p, std::int64_t dayNumber) {
  const fmt::CivilDate date = fmt::DateFromDayNumber(dayNumber);
  if (date.year < 0) *p++ = '-';
  const auto year = static_cast<std::uint64_t>(date.year < 0 ? -date.year : date.year);
  if (year <= 9999) {
    p = PutTwoDigits(PutTwoDigits(p, year / 100), year % 100);
  } else {
    p = PutDigits(p, year, 4);
  }
  *p++ = '-';
  p = PutTwoDigits(p, static_cast<std::uint64_t>(date.month));
  *p++ = '-';
  return PutTwoDigits(p, static_cast<std::uint64_t>(date.day));
}

char* PutTime(char* p, std::int64_t ms) {
  const bool negative = ms < 0;
  const std::uint64_t v = negative ? 0 - static_cast<std::uint64_t>(ms) : static_cast<std::uint64_t>(ms);
  if (negative) *p++ = '-';
  p = PutDigits(p, v / 3600000, 2);
  *p++ = ':';
  p = PutTwoDigits(p, v / 60000 % 60);
  *p++ = ':';
  p = PutTwoDigits(p, v / 1000 % 60);
  *p++ = '.';
  return PutDigits(p, v % 1000, 3);
}

}  // namespace

void AppendInteger(TextBuffer& out, std::int64_t value) { out.commit(PutInteger(out.room(kRoom), value)); }
void AppendDouble(TextBuffer& out, double value) { out.commit(PutDouble(out.room(kRoom), value)); }
void AppendDate(TextBuffer& out, std::int64_t dayNumber) { out.commit(PutDate(out.room(kRoom), dayNumber)); }
void AppendTime(TextBuffer& out, std::int64_t ms) { out.commit(PutTime(out.room(kRoom), ms)); }

void AppendTimestamp(TextBuffer& out, double milliseconds) {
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
  char* p = PutDate(out.room(2 * kRoom), day);
  *p++ = ' ';
  out.commit(PutTime(p, ms));
}

}  // namespace goodsfix::cli
