// pxtool dump --csv: RFC 4180 (CRLF line ends, fields with commas, quotes or
// line breaks quoted, quotes doubled), a header row of field names, text
// decoded to UTF-8 by the system's converter. Empty values are empty
// fields; other values take the dump's forms, memo texts are decoded like
// alpha fields, other blobs keep the dump's summary. Values are written
// straight into the output buffer; nothing is allocated per record.
#include "cli/record_text.h"
#include "cli/table_summary.h"

namespace goodsfix::cli {

namespace fmt = goodsfix::format;

namespace {

class CsvWriter {
 public:
  CsvWriter(engine::TableReader& reader, platform::CodePageDecoder& decoder, TextBuffer& out)
      : reader_(reader), decoder_(decoder), out_(out) {}

  void headerRow() {
    const auto& fields = reader_.header().fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const std::size_t start = beginField(i);
      decode(reinterpret_cast<const std::uint8_t*>(fields[i].name.data()), fields[i].name.size());
      endField(start);
    }
    out_ += "\r\n";
  }

  void record(fmt::Bytes record) {
    const auto& fields = reader_.header().fields;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const std::size_t start = beginField(i);
      value(record, i);
      endField(start);
    }
    out_ += "\r\n";
  }

 private:
  std::size_t beginField(std::size_t index) {
    if (index > 0) out_ += ',';
    return out_.size();
  }

  // Quotes the field written since start when it needs quotes.
  void endField(std::size_t start) {
    if (out_.view(start).find_first_of(",\"\r\n") == std::string_view::npos) return;
    scratch_.assign(out_.view(start));
    out_.truncate(start);
    out_ += '"';
    for (char c : scratch_) {
      if (c == '"') out_ += '"';
      out_ += c;
    }
    out_ += '"';
  }

  void decode(const std::uint8_t* bytes, std::size_t n) {
    decoded_.clear();
    decoder_.appendUtf8(decoded_, bytes, n);
    out_ += decoded_;
  }

  void value(fmt::Bytes record, std::size_t i) {
    const fmt::Field& f = reader_.header().fields[i];
    if (fmt::IsBlobType(f.type)) return blob(record, i, f.type);
    if (f.type == fmt::FieldType::kAlpha) {
      const fmt::Bytes text = record.subspan(f.offset, f.width);
      std::size_t end = 0;
      while (end < text.size() && text[end] != 0) ++end;
      return decode(text.data(), end);
    }
    const std::size_t start = out_.size();
    cli::AppendFieldValue(out_, reader_.header(), record, i);
    if (out_.view(start) == "\\N") out_.truncate(start);
  }

  void blob(fmt::Bytes record, std::size_t i, fmt::FieldType type) {
    const engine::BlobValue value = reader_.readBlob(record, i);
    const bool text = type == fmt::FieldType::kMemo || type == fmt::FieldType::kFormattedMemo;
    if (value.status == engine::BlobValue::Status::kEmpty) return;
    if (value.status == engine::BlobValue::Status::kRead && text) return decode(value.data.data(), value.data.size());
    cli::AppendBlobValue(out_, value);
  }

  engine::TableReader& reader_;
  platform::CodePageDecoder& decoder_;
  TextBuffer& out_;
  std::string scratch_;  // a field being quoted
  std::string decoded_;  // text just decoded
};

}  // namespace

void DumpCsv(engine::TableReader& reader, platform::CodePageDecoder& decoder, OutputBuffer& out) {
  CsvWriter writer(reader, decoder, out.text());
  writer.headerRow();
  engine::RecordView record;
  while (reader.next(&record)) {
    writer.record(record.bytes);
    out.flushWhenFull();
  }
}

}  // namespace goodsfix::cli
