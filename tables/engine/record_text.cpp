/*
 * Turns a record's stored bytes into one line of tab-separated text, with nulls written as \N.
 * AppendRecordLine sends blob fields through the reader to AppendBlobValue and the others to
 * AppendFieldValue, which picks a writer by field type. The Append functions add to the caller's
 * string, so many lines can build up in one buffer; those that return a string wrap them through
 * Collect. Escaping keeps tabs, line breaks and backslashes inside a text value from being taken
 * for the line's own syntax.
 */
#include "tables/engine/record_text.h"

#include "tables/format/field_codec.h"

namespace goodsfix::engine {

namespace fmt = goodsfix::format;

namespace {

constexpr std::size_t kBlobHeadBytes = 24;
constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHex(std::string& out, std::uint8_t b) {
  out += kHexDigits[b >> 4];
  out += kHexDigits[b & 0x0F];
}

// The text ends at the first zero byte, or at the field's width when it has none; bytes after that
// zero are ignored.
void AppendAlpha(std::string& out, fmt::Bytes field) {
  std::size_t end = 0;
  while (end < field.size() && field[end] != 0) ++end;
  if (end == 0) out += "\\N";
  else AppendEscapedText(out, field.subspan(0, end));
}

void AppendBytesValue(std::string& out, fmt::Bytes field) {
  if (fmt::IsAllZero(field)) {
    out += "\\N";
    return;
  }
  out += "0x";
  for (std::uint8_t b : field) AppendHex(out, b);
}

void AppendLogical(std::string& out, fmt::Bytes field) {
  // Zero is null; otherwise the low seven bits decide, so 0x80 gives F and 0x81 gives T.
  if (field[0] == 0) out += "\\N";
  else out += (field[0] & 0x7F) != 0 ? 'T' : 'F';
}

// Types whose empty value is all zero bytes.
void AppendNumeric(std::string& out, const fmt::Field& f, fmt::Bytes field, std::size_t fieldIndex) {
  switch (f.type) {
    case fmt::FieldType::kShort: case fmt::FieldType::kLong: case fmt::FieldType::kAutoIncrement:
      return AppendInteger(out, fmt::DecodeInteger(field));
    case fmt::FieldType::kDate: return AppendDate(out, fmt::DecodeInteger(field));
    case fmt::FieldType::kTime: return AppendTime(out, fmt::DecodeInteger(field));
    case fmt::FieldType::kMoney: case fmt::FieldType::kNumber:
      return AppendDouble(out, fmt::DecodeDouble(field));
    case fmt::FieldType::kTimestamp: return AppendTimestamp(out, fmt::DecodeDouble(field));
    case fmt::FieldType::kBcd: {
      const auto text = fmt::DecodeBcd(field, f.size);
      out += text ? *text : "\\N";
      return;
    }
    default: break;
  }
  throw fmt::FormatError("field " + std::to_string(fieldIndex + 1) + " is a blob field");
}

template <typename Append>
std::string Collect(Append append) {
  std::string text;
  append(text);
  return text;
}

}  // namespace

void AppendEscapedText(std::string& out, fmt::Bytes bytes) {
  std::size_t run = 0;  // start of the bytes that need no escape
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const std::uint8_t b = bytes[i];
    // Printable bytes are only passed over here and copied in one piece at the next escape or at
    // the end: for 61 09 62, the a is copied at the tab, then \x09 is written, and the b follows
    // after the loop. Doubling the backslash keeps a text of \N apart from a null.
    if (b >= 0x20 && b < 0x7F && b != '\\') continue;
    out.append(reinterpret_cast<const char*>(bytes.data()) + run, i - run);
    run = i + 1;
    if (b == '\\') {
      out += "\\\\";
    } else {
      out += "\\x";
      AppendHex(out, b);
    }
  }
  out.append(reinterpret_cast<const char*>(bytes.data()) + run, bytes.size() - run);
}

std::string EscapeText(fmt::Bytes bytes) {
  return Collect([&](std::string& s) { AppendEscapedText(s, bytes); });
}
std::string FormatDouble(double value) {
  return Collect([&](std::string& s) { AppendDouble(s, value); });
}
std::string FormatDate(std::int64_t dayNumber) {
  return Collect([&](std::string& s) { AppendDate(s, dayNumber); });
}
std::string FormatTime(std::int64_t ms) {
  return Collect([&](std::string& s) { AppendTime(s, ms); });
}
std::string FormatTimestamp(double milliseconds) {
  return Collect([&](std::string& s) { AppendTimestamp(s, milliseconds); });
}

// Each byte goes in before the multiplication, and the product wraps modulo 2^64. Empty input
// gives the starting value.
std::uint64_t Fnv1a64(fmt::Bytes bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (std::uint8_t b : bytes) {
    hash ^= b;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

void AppendFieldValue(std::string& out, const fmt::TableHeader& header, fmt::Bytes record,
                      std::size_t fieldIndex) {
  const fmt::Field& f = header.fields.at(fieldIndex);
  const fmt::Bytes field = record.subspan(f.offset, f.width);
  switch (f.type) {
    case fmt::FieldType::kAlpha: return AppendAlpha(out, field);
    case fmt::FieldType::kBytes: return AppendBytesValue(out, field);
    case fmt::FieldType::kLogical: return AppendLogical(out, field);
    default: break;
  }
  // The types left over mark null by zero bytes, which must be caught before decoding, or a null
  // would be written as if it held a value.
  if (fmt::IsAllZero(field)) out += "\\N";
  else AppendNumeric(out, f, field, fieldIndex);
}

std::string DumpFieldValue(const fmt::TableHeader& header, fmt::Bytes record, std::size_t fieldIndex) {
  return Collect([&](std::string& s) { AppendFieldValue(s, header, record, fieldIndex); });
}

void AppendBlobValue(std::string& out, const BlobValue& value) {
  switch (value.status) {
    case BlobValue::Status::kEmpty: out += "\\N"; return;
    case BlobValue::Status::kUnreadable:
      out += "\\E(len=";
      AppendInteger(out, value.storedLength);
      out += ')';
      return;
    case BlobValue::Status::kRead: break;
  }
  const fmt::Bytes data(value.data.data(), value.data.size());
  out += "blob:len=";
  AppendInteger(out, static_cast<std::int64_t>(data.size()));
  out += ":fnv1a64=";
  const std::uint64_t hash = Fnv1a64(data);
  // Sixteen digits, highest first, with leading zeros kept.
  for (int shift = 60; shift >= 0; shift -= 4) out += kHexDigits[(hash >> shift) & 0x0F];
  out += ":head=";
  // The limit counts raw bytes: 24 bytes that all need \x escapes become 96 characters.
  AppendEscapedText(out, data.subspan(0, std::min(kBlobHeadBytes, data.size())));
}

std::string DumpBlobValue(const BlobValue& value) {
  return Collect([&](std::string& s) { AppendBlobValue(s, value); });
}

void AppendRecordLine(std::string& out, TableReader& reader, fmt::Bytes record) {
  const auto& header = reader.header();
  const std::size_t start = out.size();
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    if (i > 0) out += '\t';
    if (fmt::IsBlobType(header.fields[i].type)) AppendBlobValue(out, reader.readBlob(record, i));
    else AppendFieldValue(out, header, record, i);
  }
  // out may already hold earlier lines, so start marks this one. A # is printable and passes the
  // escaping, so it is replaced here, as the line's first character only: #12 becomes \x2312.
  if (out.size() > start && out[start] == '#') out.replace(start, 1, "\\x23");
}

std::string DumpRecordLine(TableReader& reader, fmt::Bytes record) {
  return Collect([&](std::string& s) { AppendRecordLine(s, reader, record); });
}

}  // namespace goodsfix::engine
