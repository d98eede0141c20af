// pxtool dump --csv: RFC 4180 (CRLF line ends, fields with commas, quotes or
// line breaks quoted, quotes doubled), a header row of field names, text
// decoded to UTF-8. Empty values are empty fields; other values take the
// dump's forms, memo texts are decoded like alpha fields, other blobs keep
// the dump's summary.
#include "cli/table_summary.h"
#include "tables/engine/record_text.h"
#include "tables/format/code_page.h"

namespace goodsfix::cli {

namespace fmt = goodsfix::format;

namespace {

std::string Quote(const std::string& value) {
  if (value.find_first_of(",\"\r\n") == std::string::npos) return value;
  std::string quoted = "\"";
  for (char c : value) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

fmt::Bytes UpToNul(fmt::Bytes bytes) {
  std::size_t end = 0;
  while (end < bytes.size() && bytes[end] != 0) ++end;
  return bytes.subspan(0, end);
}

std::string BlobCsv(engine::TableReader& reader, fmt::Bytes record, std::size_t i, int codePage) {
  const engine::BlobValue value = reader.readBlob(record, i);
  const fmt::FieldType type = reader.header().fields[i].type;
  const bool text = type == fmt::FieldType::kMemo || type == fmt::FieldType::kFormattedMemo;
  if (value.status == engine::BlobValue::Status::kEmpty) return {};
  if (value.status == engine::BlobValue::Status::kRead && text)
    return fmt::DecodeToUtf8(fmt::Bytes(value.data.data(), value.data.size()), codePage);
  return engine::DumpBlobValue(value);
}

std::string ValueCsv(engine::TableReader& reader, fmt::Bytes record, std::size_t i, int codePage) {
  const fmt::Field& f = reader.header().fields[i];
  if (fmt::IsBlobType(f.type)) return BlobCsv(reader, record, i, codePage);
  if (f.type == fmt::FieldType::kAlpha)
    return fmt::DecodeToUtf8(UpToNul(record.subspan(f.offset, f.width)), codePage);
  const std::string text = engine::DumpFieldValue(reader.header(), record, i);
  return text == "\\N" ? std::string() : text;
}

}  // namespace

void DumpCsv(engine::TableReader& reader, int codePage, std::ostream& out) {
  const auto& fields = reader.header().fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const auto& name = fields[i].name;
    out << (i ? "," : "")
        << Quote(fmt::DecodeToUtf8(
               fmt::Bytes(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()), codePage));
  }
  out << "\r\n";
  engine::RecordView record;
  while (reader.next(&record)) {
    for (std::size_t i = 0; i < fields.size(); ++i)
      out << (i ? "," : "") << Quote(ValueCsv(reader, record.bytes, i, codePage));
    out << "\r\n";
  }
}

}  // namespace goodsfix::cli
