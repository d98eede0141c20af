/*
 * Turns record values into the dump's text. AppendRecordLine goes through the fields of a record,
 * sending blobs to AppendBlobValue and other values to AppendValue, which chooses the form by
 * field type. The text goes straight to the end of the caller's buffer. The functions that return
 * strings run the same Append code on a buffer of their own, so both ways give the same text.
 */
#include "cli/record_text.h"

#include "tables/escaped_text.h"
#include "tables/format/field_codec.h"

namespace goodsfix::cli {

namespace fmt = goodsfix::format;

namespace {

constexpr std::size_t kBlobHeadBytes = 24;
constexpr char kHexDigits[] = "0123456789ABCDEF";

// Returns the position after the two digits, so calls can be chained; no NUL is written.
char* PutHex(char* p, std::uint8_t b) {
  p[0] = kHexDigits[b >> 4];
  p[1] = kHexDigits[b & 0x0F];
  return p + 2;
}

void AppendAlpha(TextBuffer& out, fmt::Bytes field) {
  // A value that fills the whole field has no NUL, so the field's end stops the scan too.
  std::size_t end = 0;
  while (end < field.size() && field[end] != 0) ++end;
  if (end == 0) out += "\\N";
  else AppendEscapedText(out, field.subspan(0, end));
}

void AppendBytesValue(TextBuffer& out, fmt::Bytes field) {
  if (fmt::IsAllZero(field)) {
    out += "\\N";
    return;
  }
  // Room for the prefix and two digits a byte: three bytes take 8 characters. commit() is given
  // the end of what was written.
  char* p = out.room(2 + 2 * field.size());
  *p++ = '0';
  *p++ = 'x';
  for (std::uint8_t b : field) p = PutHex(p, b);
  out.commit(p);
}

void AppendLogical(TextBuffer& out, fmt::Bytes field) {
  // Only a zero byte is empty. The top bit is masked off before the test, so 0x80 gives F and 0x81
  // gives T.
  if (field[0] == 0) out += "\\N";
  else out += (field[0] & 0x7F) != 0 ? 'T' : 'F';
}

// Types whose empty value is all zero bytes.
void AppendNumeric(TextBuffer& out, const fmt::Field& f, fmt::Bytes field, std::size_t fieldIndex) {
  // AppendValue has already dealt with all-zero fields, so a zero date or number does not arrive
  // here. A type without a case falls through to the throw, whose message counts fields from 1.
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
      out += text ? std::string_view(*text) : std::string_view("\\N");
      return;
    }
    default: break;
  }
  throw fmt::FormatError("field " + std::to_string(fieldIndex + 1) + " is a blob field");
}

// A non-blob value: field is the field's bytes in the record.
void AppendValue(TextBuffer& out, const fmt::Field& f, fmt::Bytes field, std::size_t fieldIndex) {
  // These three types decide for themselves what is empty, so they come before the all-zero test.
  // An alpha field with a leading NUL is empty whatever bytes follow it.
  switch (f.type) {
    case fmt::FieldType::kAlpha: return AppendAlpha(out, field);
    case fmt::FieldType::kBytes: return AppendBytesValue(out, field);
    case fmt::FieldType::kLogical: return AppendLogical(out, field);
    default: break;
  }
  if (fmt::IsAllZero(field)) out += "\\N";
  else AppendNumeric(out, f, field, fieldIndex);
}

// Runs an Append function on a temporary buffer and returns its text.
template <typename Append>
std::string Collect(Append append) {
  TextBuffer text;
  append(text);
  return text.str();
}

}  // namespace

void AppendEscapedText(TextBuffer& out, fmt::Bytes bytes) {
  // Reserves the longest possible form of each byte, then commits only as far as WriteEscaped got.
  out.commit(WriteEscaped(out.room(kEscapedByteMax * bytes.size()), bytes));
}

std::string FormatDouble(double value) {
  return Collect([&](TextBuffer& s) { AppendDouble(s, value); });
}
std::string FormatDate(std::int64_t dayNumber) {
  return Collect([&](TextBuffer& s) { AppendDate(s, dayNumber); });
}
std::string FormatTime(std::int64_t ms) {
  return Collect([&](TextBuffer& s) { AppendTime(s, ms); });
}
std::string FormatTimestamp(double milliseconds) {
  return Collect([&](TextBuffer& s) { AppendTimestamp(s, milliseconds); });
}

// The XOR comes before the multiplication, as FNV-1a requires, and the product wraps at 64 bits.
// Empty input returns the starting value.
std::uint64_t Fnv1a64(fmt::Bytes bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (std::uint8_t b : bytes) {
    hash ^= b;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

void AppendFieldValue(TextBuffer& out, const fmt::TableHeader& header, fmt::Bytes record,
                      std::size_t fieldIndex) {
  const fmt::Field& f = header.fields.at(fieldIndex);
  AppendValue(out, f, record.subspan(f.offset, f.width), fieldIndex);
}

std::string DumpFieldValue(const fmt::TableHeader& header, fmt::Bytes record, std::size_t fieldIndex) {
  return Collect([&](TextBuffer& s) { AppendFieldValue(s, header, record, fieldIndex); });
}

void AppendBlobValue(TextBuffer& out, const engine::BlobValue& value) {
  switch (value.status) {
    case engine::BlobValue::Status::kEmpty: out += "\\N"; return;
    case engine::BlobValue::Status::kUnreadable:
      out += "\\E(len=";
      AppendInteger(out, value.storedLength);
      out += ')';
      return;
    case engine::BlobValue::Status::kRead: break;
  }
  const fmt::Bytes data(value.data.data(), value.data.size());
  out += "blob:len=";
  AppendInteger(out, static_cast<std::int64_t>(data.size()));
  out += ":fnv1a64=";
  const std::uint64_t hash = Fnv1a64(data);
  char* p = out.room(16);
  // Shifts from 60 down to 0 in steps of 4 give 16 digits, highest first, with leading zeros kept.
  for (int shift = 60; shift >= 0; shift -= 4) *p++ = kHexDigits[(hash >> shift) & 0x0F];
  out.commit(p);
  out += ":head=";
  AppendEscapedText(out, data.subspan(0, std::min(kBlobHeadBytes, data.size())));
}

std::string DumpBlobValue(const engine::BlobValue& value) {
  return Collect([&](TextBuffer& s) { AppendBlobValue(s, value); });
}

void AppendRecordLine(TextBuffer& out, engine::TableReader& reader, fmt::Bytes record) {
  const auto& fields = reader.header().fields;
  // Checked here because the field pointers built below do no bounds check of their own.
  if (record.size() < reader.header().recordSize) throw fmt::FormatError("record shorter than the table's records");
  const std::size_t start = out.size();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const fmt::Field& f = fields[i];
    if (i > 0) out += '\t';
    if (fmt::IsBlobType(f.type)) AppendBlobValue(out, reader.readBlob(record, i));
    else AppendValue(out, f, fmt::Bytes(record.data() + f.offset, f.width), i);
  }
  // The buffer may already hold earlier records, so the test looks at this line's own start. A
  // first value of #5 becomes \x235.
  if (out.size() > start && out.data()[start] == '#') out.replace(start, 1, "\\x23");
}

std::string DumpRecordLine(engine::TableReader& reader, fmt::Bytes record) {
  return Collect([&](TextBuffer& s) { AppendRecordLine(s, reader, record); });
}

}  // namespace goodsfix::cli
