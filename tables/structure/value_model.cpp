/*
 * Scores how likely a field's bytes are under a given kind of field, as log probabilities that can
 * be added up. ValueLog picks the model for a value of fixed width; that model decodes the bytes
 * and mostly leaves the weighing to DayLog, MillisecondsLog, WholeLog or MantissaLog. Text is
 * scored in parts, by its length, first class, following classes and end. FieldPriorLog and
 * EmptyCountLog weigh the field itself rather than a value. A reading the model rules out gives
 * kImpossible.
 */
#include "tables/structure/value_model.h"

#include <cmath>

#include "tables/format/field_codec.h"

namespace goodsfix::structure {

namespace {

constexpr double kLn2 = 0.69314718055994530942;

// The days and the share of values the models expect in the usual years.
const std::int64_t kFirstDay = format::DayNumberFromDate({-9998, 1, 1});
const std::int64_t kLastDay = format::DayNumberFromDate({9999, 12, 31});
// Most days of real tables lie in 1900..2100, many others in 1000..3000
// (history), a few anywhere.
const std::int64_t kUsualFirst = format::DayNumberFromDate({1900, 1, 1});
const std::int64_t kUsualLast = format::DayNumberFromDate({2100, 12, 31});
const std::int64_t kHistoryFirst = format::DayNumberFromDate({1000, 1, 1});
const std::int64_t kHistoryLast = format::DayNumberFromDate({3000, 12, 31});

// The three ranges lie inside one another and their shares, 0.03, 0.12 and 0.85, add up to 1. A
// day in 1900..2100 collects all three, about 0.0000117; one in 1500 only the first two, some 70
// times less.
double DayLog(std::int64_t day) {
  if (day < kFirstDay || day > kLastDay) return kImpossible;
  double p = 0.03 / static_cast<double>(kLastDay - kFirstDay + 1);
  if (day >= kHistoryFirst && day <= kHistoryLast) p += 0.12 / static_cast<double>(kHistoryLast - kHistoryFirst + 1);
  if (day >= kUsualFirst && day <= kUsualLast) p += 0.85 / static_cast<double>(kUsualLast - kUsualFirst + 1);
  return std::log(p);
}

// Milliseconds of a day: whole minutes, whole seconds, or any.
double MillisecondsLog(std::int64_t ms) {
  // The shares add up as in DayLog: a day has 86400 whole seconds and 1440 whole minutes. 12:30:00
  // is 45000000 ms and gets all three parts, about 0.00035, while an odd millisecond gets the
  // first alone.
  if (ms < 0 || ms >= format::kMillisecondsPerDay) return kImpossible;
  double p = 0.1 / static_cast<double>(format::kMillisecondsPerDay);
  if (ms % 1000 == 0) p += 0.4 / 86400.0;
  if (ms % 60000 == 0) p += 0.5 / 1440.0;
  return std::log(p);
}

// A whole number: its sign, then its bit length (each equally likely), then
// any number of that length.
double WholeLog(std::int64_t v, int bits) {
  // Zero has no bit length, so it gets a share of its own; 0.05, 0.8 and 0.15 make up 1.
  if (v == 0) return std::log(0.05);
  const double sign = v > 0 ? 0.8 : 0.15;
  const std::uint64_t magnitude = static_cast<std::uint64_t>(v > 0 ? v : -v);
  int length = 0;
  for (std::uint64_t m = magnitude; m != 0; m >>= 1) ++length;
  // A number of a given length has its top bit set and length - 1 free bits. For 5 with bits 15
  // the length is 3, so the probability is 0.8 / 15 / 4, about 0.013.
  return std::log(sign / bits) - (length - 1) * kLn2;
}

// Where a field's text starts: capitals and digits most often.
constexpr double kStart[kTextClasses] = {0.10, 0.40, 0.25, 0.02, 0.05, 0.17, 0.01};
// Which class follows which inside a text (rows: the class before).
constexpr double kNext[kTextClasses][kTextClasses] = {
    {0.80, 0.02, 0.02, 0.10, 0.035, 0.02, 0.005},   // lower (accented letters are high bytes)
    {0.42, 0.38, 0.05, 0.07, 0.05, 0.025, 0.005},   // upper: capitals go on as often as they start
    {0.03, 0.04, 0.78, 0.06, 0.08, 0.005, 0.005},   // digit
    {0.25, 0.30, 0.15, 0.10, 0.08, 0.115, 0.005},   // space
    {0.15, 0.20, 0.25, 0.25, 0.10, 0.045, 0.005},   // punctuation
    {0.02, 0.01, 0.02, 0.10, 0.04, 0.80, 0.01},     // 0x80..0xFF: Cyrillic letters, accented ones
    {0.15, 0.15, 0.15, 0.15, 0.15, 0.15, 0.10},     // control
};

// Lengths of free text: the share of length l falls as 1 / (l + 3)^2,
// whatever the field's width (a field is made wide enough for its texts;
// a narrower reading of the same texts is not more likely for that).
double LengthNorm() {
  // Summed once, on the first call, and kept; TextLengthLog subtracts it so that the shares of the
  // lengths add up to 1.
  static const double norm = [] {
    double sum = 0;
    for (int l = 1; l < 100000; ++l) sum += 1.0 / ((l + 3.0) * (l + 3.0));
    return std::log(sum);
  }();
  return norm;
}

// The mantissa of a non-zero number: few decimals are likely.
double MantissaLog(double magnitude, int exponent) {
  static constexpr double kShare[] = {0.45, 0.12, 0.25, 0.04, 0.04, 0.03, 0.02};
  // The share for any mantissa at all, one of 2^52. With the 0.95 in kShare it makes 1, and it
  // keeps p above zero for the log.
  double p = 0.05 * std::ldexp(1.0, -52);
  double scale = 1;
  bool decimal = false;
  for (int k = 0; k < 7; ++k, scale *= 10) {
    const double scaled = magnitude * scale;
    if (!decimal) decimal = scaled >= 0.5 && std::fabs(scaled - std::round(scaled)) <= 1e-9 * scaled;
    // A number with k decimals has k + 1 and more as well, so decimal stays set. Between
    // 2^exponent and twice that lie about scale * 2^exponent such numbers, and they share
    // kShare[k]. For 12.5 the exponent is 3: k = 0 fails, k = 1 adds 0.12 / 80 and k = 2 adds 0.25
    // / 800.
    if (decimal) p += kShare[k] / std::max(1.0, std::ldexp(scale, exponent));
  }
  return std::log(p);
}

}  // namespace

// 0 means the kind fixes no width. The 17 bytes of a BCD value are the leading byte and 16 bytes
// of two digits each, as BcdLog reads them.
std::size_t FixedWidth(Kind kind) {
  switch (kind) {
    case Kind::kShort: return 2;
    case Kind::kLong: case Kind::kDate: case Kind::kTime: return 4;
    case Kind::kLogical: return 1;
    case Kind::kNumber: case Kind::kTimestamp: return 8;
    case Kind::kBcd: return 17;
    default: return 0;
  }
}

// The tests for letters and digits must come before the one for punctuation, whose range takes
// them in. What is left for control is the bytes below 0x20 and 0x7F.
TextClass ClassOf(std::uint8_t b) {
  if (b >= 'a' && b <= 'z') return TextClass::kLower;
  if (b >= 'A' && b <= 'Z') return TextClass::kUpper;
  if (b >= '0' && b <= '9') return TextClass::kDigit;
  if (b == ' ') return TextClass::kSpace;
  if (b > 0x20 && b < 0x7F) return TextClass::kPunct;
  if (b >= 0x80) return TextClass::kHigh;
  return TextClass::kControl;
}

std::size_t ClassSize(TextClass c) {
  switch (c) {
    case TextClass::kLower: case TextClass::kUpper: return 26;
    case TextClass::kDigit: return 10;
    case TextClass::kSpace: return 1;
    // The 94 bytes from 0x21 to 0x7E less 52 letters and 10 digits.
    case TextClass::kPunct: return 32;
    case TextClass::kHigh: return 128;
    case TextClass::kControl: return 32;
  }
  // Reached only by a value that is none of the enumerators.
  return 1;
}

// A penalty on the last character's class, not a distribution: text seldom ends in a blank, while
// a letter, a digit or a high byte costs nothing.
double TextEndLog(TextClass c) {
  switch (c) {
    case TextClass::kSpace: return std::log(0.05);
    case TextClass::kControl: return std::log(0.2);
    case TextClass::kPunct: return std::log(0.5);
    default: return 0;
  }
}

// The class's value is the index into kStart and kNext, so their columns and rows must keep the
// order of TextClass. No entry is zero, so the logs stay finite.
double TextStartLog(TextClass c) { return std::log(kStart[static_cast<std::size_t>(c)]); }

double TextNextLog(TextClass before, TextClass c) {
  return std::log(kNext[static_cast<std::size_t>(before)][static_cast<std::size_t>(c)]);
}

double TextLengthLog(std::size_t length) {
  if (length == 0) return kImpossible;
  // The log of 1 / (length + 3)^2 over the sum. Length 1 gives 0.0625 / 0.2838, about 0.22.
  return -2 * std::log(static_cast<double>(length) + 3) - LengthNorm();
}

// 15 and 31 are the bits a 2-byte and a 4-byte integer have beside the sign.
double ShortLog(format::Bytes value) { return WholeLog(format::DecodeInteger(value), 15); }
double LongLog(format::Bytes value) { return WholeLog(format::DecodeInteger(value), 31); }
double DateLog(format::Bytes value) { return DayLog(format::DecodeInteger(value)); }
double TimeLog(format::Bytes value) { return MillisecondsLog(format::DecodeInteger(value)); }

double LogicalLog(format::Bytes value) {
  // Two byte values are possible, equally likely; any other byte, zero included, rules the reading
  // out.
  return value[0] == 0x80 || value[0] == 0x81 ? std::log(0.5) : kImpossible;
}

double NumberLog(format::Bytes value) {
  const double x = format::DecodeDouble(value);
  if (!std::isfinite(x)) return kImpossible;
  if (x == 0) return std::log(0.05);
  const double magnitude = std::fabs(x);
  const int exponent = std::ilogb(magnitude);
  const double sign = x > 0 ? 0.8 : 0.15;
  // The 71 exponents from -20 to 50 share 0.97; the remaining 0.03 is spread over the 2098 a
  // finite double can have, -1074 to 1023. Bytes that decode to extreme values thus cost a lot but
  // stay possible.
  const double exponentP = exponent >= -20 && exponent <= 50 ? 0.97 / 71 + 0.03 / 2098 : 0.03 / 2098;
  return std::log(sign * exponentP) + MantissaLog(magnitude, exponent);
}

double TimestampLog(format::Bytes value) {
  const double x = format::DecodeDouble(value);
  if (!std::isfinite(x)) return kImpossible;
  const double day = std::floor(x / static_cast<double>(format::kMillisecondsPerDay));
  // Compared as doubles before the cast below, since a double from arbitrary bytes may not fit the
  // integer.
  if (day < static_cast<double>(kFirstDay) || day > static_cast<double>(kLastDay)) return kImpossible;
  const double ms = x - day * static_cast<double>(format::kMillisecondsPerDay);
  double log = DayLog(static_cast<std::int64_t>(day));
  // The engine stores whole milliseconds: a fraction is an unlikely value.
  if (std::floor(x) != x) return log + std::log(0.01 / 1e12);
  const auto whole = static_cast<std::int64_t>(ms);
  // The clamp keeps the time below a full day, which MillisecondsLog would call impossible.
  return log + MillisecondsLog(std::min<std::int64_t>(whole, format::kMillisecondsPerDay - 1));
}

// The low six bits of the first byte hold the number of decimals; above 32 the answer is -1, which
// matches no field.
int BcdDecimals(format::Bytes value) {
  const int decimals = value[0] & 0x3F;
  return decimals <= 32 ? decimals : -1;
}

// The sign bit is clear and the other bytes are zero. Read as a negative number those bytes would
// be inverted to digits of 15, so no valid negative value has this form.
bool BcdEmptyForm(format::Bytes value) {
  if ((value[0] & 0x80) != 0) return false;
  for (std::size_t i = 1; i < value.size(); ++i) {
    if (value[i] != 0) return false;
  }
  return true;
}

double BcdLog(format::Bytes value, unsigned decimals) {
  // The decimals belong to the field, so a value that states another number contradicts the
  // reading.
  if (BcdDecimals(value) != static_cast<int>(decimals)) return kImpossible;
  const bool negative = (value[0] & 0x80) == 0;
  int significant = 0;
  double log = std::log(negative ? 0.15 : 0.85) + ((value[0] & 0x40) != 0 ? 0 : std::log(0.01));
  for (std::size_t i = 1; i < value.size(); ++i) {
    // A negative value holds its digits inverted; the exclusive or restores them.
    const unsigned byte = negative ? value[i] ^ 0xFFu : value[i];
    for (unsigned nibble : {byte >> 4, byte & 0x0Fu}) {
      // Leading zeros are free, later ones count: digits ending in 1250 after zeros make 4
      // significant ones, at 1/10 each. A digit above 9 is made 100 times less likely, not
      // impossible.
      if (nibble != 0 || significant > 0) ++significant;
      if (nibble > 9) log += std::log(0.01);
    }
  }
  return log - std::log(33.0) - significant * std::log(10.0);
}

double BytesLog(format::Bytes value) {
  std::size_t length = value.size();
  while (length > 0 && value[length - 1] == 0) --length;
  // Trailing zeros count as padding, and the bytes before them cost 8 bits each. With 3 such bytes
  // in a field of 10 the result is -log(10) - 24 * kLn2.
  return -std::log(static_cast<double>(value.size())) - static_cast<double>(length) * 8 * kLn2;
}

// Where a kind comes in many sizes its share is split evenly among them: 255 widths of alpha, 33
// counts of decimals, 241 blob sizes from 0 to 240. The width passed in therefore does not change
// the result.
double FieldPriorLog(Kind kind, std::size_t width) {
  switch (kind) {
    case Kind::kAlpha: return std::log(0.36 / 255);
    case Kind::kBytes: return std::log(0.005 / 255);
    case Kind::kShort: return std::log(0.02);
    case Kind::kLong: return std::log(0.16);
    case Kind::kDate: return std::log(0.06);
    case Kind::kTime: return std::log(0.01);
    case Kind::kLogical: return std::log(0.04);
    case Kind::kNumber: return std::log(0.17);
    case Kind::kTimestamp: return std::log(0.01);
    case Kind::kBcd: return std::log(0.01 / 33);
    case Kind::kBlob: return std::log(0.03 / 241);
    case Kind::kEmpty: return std::log(0.002);
  }
  (void)width;
  return kImpossible;
}

// The log of empty! (n - empty)! / (n + 1)!: the chance of one particular pattern of empty values
// when any share of them is equally likely beforehand. With n = 4 and empty = 1 it is 6 / 120 =
// 0.05. empty must not exceed n, or the unsigned difference wraps.
double EmptyCountLog(std::size_t empty, std::size_t n) {
  return std::lgamma(static_cast<double>(empty) + 1) + std::lgamma(static_cast<double>(n - empty) + 1) -
         std::lgamma(static_cast<double>(n) + 2);
}

// Alpha, bytes, blob and empty fields end in the default and get kImpossible; text and raw bytes
// have functions of their own above. decimals matters for BCD alone.
double ValueLog(Kind kind, format::Bytes v, unsigned decimals) {
  switch (kind) {
    case Kind::kShort: return ShortLog(v);
    case Kind::kLong: return LongLog(v);
    case Kind::kDate: return DateLog(v);
    case Kind::kTime: return TimeLog(v);
    case Kind::kLogical: return LogicalLog(v);
    case Kind::kNumber: return NumberLog(v);
    case Kind::kTimestamp: return TimestampLog(v);
    case Kind::kBcd: return BcdLog(v, decimals);
    default: return kImpossible;
  }
}

}  // namespace goodsfix::structure
