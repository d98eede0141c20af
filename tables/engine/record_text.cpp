#include "tables/engine/record_text.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "tables/format/field_codec.h"

namespace goodsfix::engine {

namespace fmt = goodsfix::format;

namespace {

constexpr std::size_t kBlobHeadBytes = 24;

std::string Hex2(unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02X", value & 0xFFu);
  return buffer;
}

std::string AlphaValue(fmt::Bytes field) {
  std::size_t end = 0;
  while (end < field.size() && field[end] != 0) ++end;
  if (end == 0) return "\\N";
  return EscapeText(field.subspan(0, end));
}

std::string BytesValue(fmt::Bytes field) {
  if (fmt::IsAllZero(field)) return "\\N";
  std::string text = "0x";
  for (std::uint8_t b : field) text += Hex2(b);
  return text;
}

std::string LogicalValue(fmt::Bytes field) {
  if (field[0] == 0) return "\\N";
  return (field[0] & 0x7F) != 0 ? "T" : "F";
}

}  // namespace

std::string EscapeText(fmt::Bytes bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::uint8_t b : bytes) {
    if (b == '\\') text += "\\\\";
    else if (b < 0x20 || b >= 0x7F) text += "\\x" + Hex2(b);
    else text += static_cast<char>(b);
  }
  return text;
}

std::string FormatDouble(double value) {
  char buffer[64];
  for (int precision : {15, 16, 17}) {
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
    if (precision == 17 || std::strtod(buffer, nullptr) == value) break;
  }
  return buffer;
}

std::string FormatDate(std::int64_t dayNumber) {
  const fmt::CivilDate date = fmt::DateFromDayNumber(dayNumber);
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%s%04" PRId64 "-%02d-%02d", date.year < 0 ? "-" : "",
                date.year < 0 ? -date.year : date.year, date.month, date.day);
  return buffer;
}

std::string FormatTime(std::int64_t ms) {
  const bool negative = ms < 0;
  const std::uint64_t v = negative ? 0 - static_cast<std::uint64_t>(ms) : static_cast<std::uint64_t>(ms);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s%02" PRIu64 ":%02" PRIu64 ":%02" PRIu64 ".%03" PRIu64,
                negative ? "-" : "", v / 3600000, v / 60000 % 60, v / 1000 % 60, v % 1000);
  return buffer;
}

std::string FormatTimestamp(double milliseconds) {
  if (!std::isfinite(milliseconds) || std::fabs(milliseconds) > 9.0e18) return FormatDouble(milliseconds);
  const auto total = static_cast<std::int64_t>(std::llround(milliseconds));
  std::int64_t day = total / fmt::kMillisecondsPerDay;
  std::int64_t ms = total % fmt::kMillisecondsPerDay;
  if (ms < 0) {
    ms += fmt::kMillisecondsPerDay;
    --day;
  }
  return FormatDate(day) + " " + FormatTime(ms);
}

std::uint64_t Fnv1a64(fmt::Bytes bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (std::uint8_t b : bytes) {
    hash ^= b;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::string DumpFieldValue(const fmt::TableHeader& header, fmt::Bytes record,
                           std::size_t fieldIndex) {
  const fmt::Field& f = header.fields.at(fieldIndex);
  const fmt::Bytes field = record.subspan(f.offset, f.width);
  switch (f.type) {
    case fmt::FieldType::kAlpha: return AlphaValue(field);
    case fmt::FieldType::kBytes: return BytesValue(field);
    case fmt::FieldType::kLogical: return LogicalValue(field);
    default: break;
  }
  if (fmt::IsAllZero(field)) return "\\N";
  switch (f.type) {
    case fmt::FieldType::kShort: case fmt::FieldType::kLong: case fmt::FieldType::kAutoIncrement:
      return std::to_string(fmt::DecodeInteger(field));
    case fmt::FieldType::kDate: return FormatDate(fmt::DecodeInteger(field));
    case fmt::FieldType::kTime: return FormatTime(fmt::DecodeInteger(field));
    case fmt::FieldType::kMoney: case fmt::FieldType::kNumber:
      return FormatDouble(fmt::DecodeDouble(field));
    case fmt::FieldType::kTimestamp: return FormatTimestamp(fmt::DecodeDouble(field));
    case fmt::FieldType::kBcd: {
      const auto text = fmt::DecodeBcd(field, f.size);
      return text ? *text : "\\N";
    }
    default: break;
  }
  throw fmt::FormatError("field " + std::to_string(fieldIndex + 1) + " is a blob field");
}

std::string DumpBlobValue(const BlobValue& value) {
  switch (value.status) {
    case BlobValue::Status::kEmpty: return "\\N";
    case BlobValue::Status::kUnreadable:
      return "\\E(len=" + std::to_string(value.storedLength) + ")";
    case BlobValue::Status::kRead: break;
  }
  char hash[24];
  const fmt::Bytes data(value.data.data(), value.data.size());
  std::snprintf(hash, sizeof hash, "%016" PRIX64, Fnv1a64(data));
  return "blob:len=" + std::to_string(value.data.size()) + ":fnv1a64=" + hash +
         ":head=" + EscapeText(data.subspan(0, std::min(kBlobHeadBytes, data.size())));
}

std::string DumpRecordLine(TableReader& reader, fmt::Bytes record) {
  const auto& header = reader.header();
  std::string line;
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    if (i > 0) line += '\t';
    line += fmt::IsBlobType(header.fields[i].type) ? DumpBlobValue(reader.readBlob(record, i))
                                                   : DumpFieldValue(header, record, i);
  }
  if (!line.empty() && line[0] == '#') line.replace(0, 1, "\\x23");
  return line;
}

}  // namespace goodsfix::engine
