/*
 * Builds Paradox table files byte by byte from a list of fields and blocks. record() turns values
 * into record bytes and, for long blob values, also appends to the .MB image held in the fixture,
 * so records must be made before blobFile() or write() is called. header() works out its counters
 * from the blocks unless an override is set, and bytes() puts the blocks after it. Because the
 * members are public and read at each call, fields and blockKb should be settled before records
 * are encoded or packed. WritePackedTable uses the same header code but streams its blocks to disk
 * instead of keeping them.
 */
#include "tests/support/table_fixture.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <utility>

#include "tables/format/data_block.h"
#include "tables/format/field_codec.h"
#include "tables/format/field_type.h"
#include "tables/format/file_names.h"
#include "tables/format/mb_writer.h"

namespace goodsfix::testing {

namespace {

namespace fmt = goodsfix::format;

// A window onto the string's own bytes, not a copy: it is valid only until the string is resized,
// and the range is not checked.
fmt::MutableBytes View(std::string& s, std::size_t at, std::size_t n) {
  return fmt::MutableBytes(reinterpret_cast<std::uint8_t*>(s.data()) + at, n);
}

std::size_t Width(const FixtureField& f) {
  const auto type = fmt::FieldTypeFromCode(f.type);
  // An unknown type or a size the type cannot have takes its size byte, so
  // that a header can be made wrong on purpose.
  const std::size_t width = type ? fmt::FieldWidth(*type, f.size) : 0;
  return width != 0 ? width : f.size;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the check below also catches a write that fails only at that
  // point.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

// The block's bytes: links, record count, records, stale tail.
std::string BlockBytes(const FixtureBlock& b, std::size_t index, std::size_t count,
                       std::size_t blockSize, std::size_t recordSize) {
  std::string block(blockSize, '\0');
  // Block numbers start at 1 and 0 means no block: the middle one of three blocks is number 2,
  // with next 3 and prev 1.
  const auto n = static_cast<std::uint16_t>(index + 1);
  PutLe16(block, 0, b.next.value_or(index + 1 < count ? n + 1 : 0));
  PutLe16(block, 2, b.prev.value_or(index > 0 ? n - 1 : 0));
  // Worked out from the records alone, so a stale tail lies beyond what the block declares as its
  // data.
  PutLe16(block, 4, static_cast<std::uint16_t>(
                      b.addDataSize.value_or(fmt::AddDataSizeFor(b.records.size(), recordSize))));
  std::size_t pos = fmt::kBlockHeaderSize;
  for (const auto* part : {&b.records, &b.staleTail}) {
    for (const std::string& r : *part) {
      // Without this check replace() would lengthen the string, and every later block would start
      // at the wrong offset.
      if (pos + r.size() > blockSize) throw std::length_error("records overflow the block");
      block.replace(pos, r.size(), r);
      pos += r.size();
    }
  }
  return block;
}

}  // namespace

TableFixture::TableFixture() : TableFixture({{0x04, 4, "Id"}, {0x01, 8, "Name"}}) {}

TableFixture::TableFixture(std::vector<FixtureField> f) : fields(std::move(f)) {
  // The image starts with its header block, so the first blob is placed after it, and blobFile()
  // is complete even with no blobs stored.
  const std::vector<std::uint8_t> head = fmt::FreshMbHeader();
  mb_.assign(head.begin(), head.end());
}

std::size_t TableFixture::recordSize() const {
  std::size_t size = 0;
  for (const auto& f : fields) size += Width(f);
  return size;
}

std::size_t TableFixture::blockCapacity() const { return fmt::BlockCapacity(blockSize(), recordSize()); }

// A blob field is a leader followed by a descriptor, so its width must be at least
// kBlobDescriptorSize. With a leader of 10 bytes, a value of 10 bytes stays in the field; one of
// 11 goes whole to the .MB, with its first 10 bytes repeated in the leader.
std::string TableFixture::encodeBlob(const FixtureField& field, const std::string& value) {
  std::string bytes(Width(field), '\0');
  const std::size_t leader = bytes.size() - fmt::kBlobDescriptorSize;
  bytes.replace(0, std::min(leader, value.size()), value.substr(0, leader));
  fmt::BlobPlacement placement{0, static_cast<std::uint32_t>(value.size()), 0};
  if (value.size() > leader) {
    // Each long value gets a writer of its own that starts at the current end of mb_. The callback
    // enlarges mb_ before copying, so any gap before the written bytes is filled with zeros.
    fmt::MbWriter writer(mb_.size(), 1, [this](std::uint64_t at, fmt::Bytes b) {
      if (mb_.size() < at + b.size()) mb_.resize(static_cast<std::size_t>(at + b.size()));
      std::copy(b.begin(), b.end(), mb_.begin() + static_cast<std::ptrdiff_t>(at));
    });
    placement = writer.add(fmt::Bytes(reinterpret_cast<const std::uint8_t*>(value.data()), value.size()));
    writer.finish();
  }
  // An empty value gets no descriptor: the field stays all zeros.
  if (!value.empty()) fmt::EncodeBlobDescriptor(View(bytes, 0, bytes.size()), placement);
  return bytes;
}

// The C++ type of the value picks the encoding, not the field's type: a number field needs 1.0,
// since a plain 1 would be stored as an integer. Missing values leave zeros, and values beyond the
// last field are ignored.
std::string TableFixture::record(const std::vector<FieldValue>& values) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FixtureField& f = fields[i];
    std::string bytes(Width(f), '\0');
    const FieldValue value = i < values.size() ? values[i] : FieldValue{};
    if (const auto* blob = std::get_if<Blob>(&value)) {
      bytes = encodeBlob(f, blob->bytes);
    } else if (const auto* whole = std::get_if<std::int64_t>(&value)) {
      fmt::EncodeInteger(View(bytes, 0, bytes.size()), *whole);
    } else if (const auto* small = std::get_if<int>(&value)) {
      fmt::EncodeInteger(View(bytes, 0, bytes.size()), *small);
    } else if (const auto* logical = std::get_if<bool>(&value)) {
      // False is stored as 0x80, which keeps it distinct from an empty field's zero byte.
      bytes[0] = static_cast<char>(*logical ? 0x81 : 0x80);
    } else if (const auto* number = std::get_if<double>(&value)) {
      fmt::EncodeDouble(View(bytes, 0, bytes.size()), *number);
    } else if (const auto* text = std::get_if<std::string>(&value)) {
      // Text longer than the field is cut to its width; shorter text keeps the zeros after it.
      // Both arguments have equal length, so the field's width never changes.
      bytes.replace(0, std::min(text->size(), bytes.size()), text->substr(0, bytes.size()));
    } else if (const auto* chars = std::get_if<const char*>(&value)) {
      const std::string t(*chars);
      bytes.replace(0, std::min(t.size(), bytes.size()), t.substr(0, bytes.size()));
    }
    out += bytes;
  }
  return out;
}

std::string TableFixture::record(std::int32_t id, const std::string& name) {
  return record({std::int64_t{id}, name});
}

// Capacity is not checked here; too many ids throw std::length_error later, when bytes() lays out
// the block.
void TableFixture::addBlock(const std::vector<int>& ids) {
  FixtureBlock block;
  for (int id : ids) block.records.push_back(record(id, "r" + std::to_string(id)));
  blocks.push_back(std::move(block));
}

// Starts a new block even if the last existing one has room. With a capacity of 85, 200 records
// become blocks of 85, 85 and 30.
void TableFixture::addRecords(const std::vector<std::string>& records) {
  const std::size_t capacity = blockCapacity();
  for (std::size_t i = 0; i < records.size(); i += capacity) {
    FixtureBlock block;
    const std::size_t end = std::min(records.size(), i + capacity);
    block.records.assign(records.begin() + static_cast<std::ptrdiff_t>(i),
                         records.begin() + static_cast<std::ptrdiff_t>(end));
    blocks.push_back(std::move(block));
  }
}

void TableFixture::addPatternRecords(std::size_t count) {
  std::vector<std::string> records(count, std::string(recordSize(), '\0'));
  for (std::size_t r = 0; r < count; ++r) {
    // Byte 2 of record 1 is 'D'. No byte is zero, so no field looks empty, and the pattern repeats
    // after 26 records.
    for (std::size_t k = 0; k < records[r].size(); ++k) records[r][k] = static_cast<char>('A' + (r + k) % 26);
  }
  addRecords(records);
}

// Lays the header out front to back with pos as the write position. For the default fields in
// version 12, the field list starts at 0x78 (120), the table name at 136 and the field names at
// 397; the field numbers follow at 405, the sort order name at 409, and the end is 418.
std::string TableFixture::header() const {
  std::string h(0x800, '\0');
  const auto n = static_cast<std::uint16_t>(fields.size());
  std::uint32_t records = 0;
  for (const auto& b : blocks) records += static_cast<std::uint32_t>(b.records.size());
  const auto count = static_cast<std::uint16_t>(blocks.size());
  PutLe16(h, 0x00, static_cast<std::uint16_t>(recordSize()));
  h[0x04] = static_cast<char>(keyFields > 0 ? 0 : 2);
  h[0x05] = static_cast<char>(blockKb);
  PutLe32(h, 0x06, numRecords.value_or(records));
  // This counter has no override: it gives the real number of blocks even when fileBlocks is set
  // to something else.
  PutLe16(h, 0x0A, count);
  PutLe16(h, 0x0C, fileBlocks.value_or(count));
  PutLe16(h, 0x0E, firstBlock.value_or(count ? 1 : 0));
  PutLe16(h, 0x10, lastBlock.value_or(count));
  PutLe16(h, 0x21, n);
  PutLe16(h, 0x23, keyFields);
  h[0x29] = static_cast<char>(sortOrder);
  h[0x39] = static_cast<char>(version);
  PutLe16(h, 0x3A, fileBlocks.value_or(count));
  PutLe32(h, 0x49, autoInc);
  std::size_t pos = 0x58;
  // From version 5 on, extra fixed fields push the field list from 0x58 to 0x78.
  if (version >= 5) {
    PutLe32(h, 0x25, 0xFF00FF00u);
    h[0x3E] = 0x1F;
    h[0x3F] = 0x0F;
    h[0x56] = 0x20;
    PutLe16(h, 0x58, static_cast<std::uint16_t>(0x100 + version));
    PutLe16(h, 0x5A, static_cast<std::uint16_t>(0x100 + version));
    PutLe16(h, 0x64, static_cast<std::uint16_t>(n + 1));
    PutLe16(h, 0x6A, codePage);
    pos = 0x78;
  }
  for (const auto& f : fields) {
    h[pos++] = static_cast<char>(f.type);
    h[pos++] = static_cast<char>(f.size);
  }
  // Steps over 4 bytes plus 4 for each field, which stay zero.
  pos += 4 + 4 * std::size_t{n};
  const std::size_t nameArea = version >= 12 ? 261 : 79;
  // Cutting the name to one byte less than its area keeps a terminating zero.
  h.replace(pos, std::min(tableName.size(), nameArea - 1), tableName.substr(0, nameArea - 1));
  pos += nameArea;
  for (const auto& f : fields) {
    // Grows by another 0x800 when the names run out of room, so the header stays a multiple of
    // that size.
    if (pos + f.name.size() + 1 > h.size()) h.resize(h.size() + 0x800, '\0');
    h.replace(pos, f.name.size(), f.name);
    pos += f.name.size() + 1;
  }
  if (version >= 5) {
    if (pos + 2 * std::size_t{n} + sortOrderName.size() + 1 > h.size()) h.resize(h.size() + 0x800, '\0');
    // Stored relative to 0x58, as is the sort order name's position below: 405 - 88 = 317 for the
    // default fields. The end stored at 0x51 is counted from the start of the header.
    PutLe16(h, 0x66, static_cast<std::uint16_t>(pos - 0x58));
    for (std::uint16_t i = 0; i < n; ++i, pos += 2) PutLe16(h, pos, i + 1u);
    PutLe16(h, 0x6E, static_cast<std::uint16_t>(pos - 0x58));
    h.replace(pos, sortOrderName.size(), sortOrderName);
    pos += sortOrderName.size() + 1;
    PutLe16(h, 0x51, static_cast<std::uint16_t>(pos));
  }
  // Versions below 4 end right after the last field name; the others keep their zero padding.
  if (version < 4) h.resize(pos);
  // Has to come last, once the header has its final length, because the blocks start at that
  // offset.
  PutLe16(h, 0x02, static_cast<std::uint16_t>(h.size()));
  return h;
}

std::string TableFixture::bytes() const {
  std::string file = header();
  for (std::size_t i = 0; i < blocks.size(); ++i)
    file += BlockBytes(blocks[i], i, blocks.size(), blockSize(), recordSize());
  return file;
}

TableImage TableFixture::image() const {
  std::string file = bytes();
  const std::size_t headerSize = header().size();
  return TableImage(std::move(file), headerSize, blockSize());
}

std::string TableFixture::blobFile() const { return std::string(mb_.begin(), mb_.end()); }

// Both loops also stop at the end of fields, so a keyFields set too high is written to the header
// as it is but reads no field that isn't there. With the default fields and one key field the
// record size is 4 + 6 = 10.
std::string TableFixture::primaryIndex() const {
  std::string h(0x800, '\0');
  std::size_t keySize = 0;
  for (std::size_t i = 0; i < keyFields && i < fields.size(); ++i) keySize += Width(fields[i]);
  PutLe16(h, 0x00, static_cast<std::uint16_t>(keySize + 6));
  PutLe16(h, 0x02, 0x800);
  h[0x04] = 1;  // primary index
  h[0x05] = static_cast<char>(blockKb);
  PutLe16(h, 0x21, keyFields);
  PutLe16(h, 0x23, keyFields);
  h[0x39] = static_cast<char>(version);
  std::size_t pos = 0x58;
  for (std::size_t i = 0; i < keyFields && i < fields.size(); ++i) {
    h[pos++] = static_cast<char>(fields[i].type);
    h[pos++] = static_cast<char>(fields[i].size);
  }
  return h;
}

std::string TableFixture::write(const std::string& path) const {
  WriteFile(path, bytes());
  // The field types decide, not the stored values: a table whose blobs all fit their leaders still
  // gets an .MB holding just its header block.
  const bool blobs = std::any_of(fields.begin(), fields.end(), [](const FixtureField& f) {
    const auto type = fmt::FieldTypeFromCode(f.type);
    return type && fmt::IsBlobType(*type);
  });
  if (blobs) WriteFile(fmt::BlobFilePath(path), blobFile());
  if (keyFields > 0 && primaryIndexFile) WriteFile(fmt::CompanionPath(path, fmt::kPrimaryIndexExtension), primaryIndex());
  return path;
}

TableFixture ThreeBlockTable() {
  TableFixture t;
  t.addBlock({1, 2, 3});
  t.addBlock({4, 5});
  t.addBlock({6, 7, 8});
  return t;
}

TableFixture PatternTable(std::size_t records, const std::vector<FixtureField>& fields,
                          std::uint8_t blockKb) {
  TableFixture t(fields);
  // Must precede addPatternRecords, which packs by the block size in force at that moment.
  t.blockKb = blockKb;
  t.addPatternRecords(records);
  return t;
}

void WritePackedTable(const std::string& path, TableFixture shape, std::uint64_t count,
                      const std::function<void(std::uint64_t, format::MutableBytes)>& fill,
                      const std::function<void(std::string&)>& header) {
  const std::size_t recordSize = shape.recordSize(), capacity = shape.blockCapacity();
  // Rounds up: 200 records at 85 to a block give (200 + 84) / 85 = 3. Block numbers are 16 bits
  // wide, so count must not need more than 65535 blocks.
  const auto blocks = static_cast<std::uint16_t>((count + capacity - 1) / capacity);
  // shape is the function's own copy. With its blocks gone, header() would count none, so the
  // counters are set by hand.
  shape.blocks.clear();
  shape.numRecords = static_cast<std::uint32_t>(count);
  shape.fileBlocks = blocks;
  shape.firstBlock = blocks ? 1 : 0;
  shape.lastBlock = blocks;
  std::string head = shape.header();
  // header() has no override for this counter and has just written 0. It is set before the
  // callback runs, so the callback's changes have the last word.
  PutLe16(head, 0x0A, blocks);
  if (header) header(head);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(head.data(), static_cast<std::streamsize>(head.size()));
  std::string block(shape.blockSize(), '\0');
  for (std::uint64_t first = 0, n = 1; first < count; first += capacity, ++n) {
    const std::size_t in = static_cast<std::size_t>(std::min<std::uint64_t>(capacity, count - first));
    // The buffer is reused, so it is cleared each time: fill() is promised zeroed records, and a
    // short last block must not carry over old ones.
    std::fill(block.begin(), block.end(), '\0');
    PutLe16(block, 0, n < blocks ? static_cast<std::uint32_t>(n + 1) : 0);
    PutLe16(block, 2, static_cast<std::uint32_t>(n - 1));
    PutLe16(block, 4, static_cast<std::uint16_t>(fmt::AddDataSizeFor(in, recordSize)));
    // Records start after the 6 bytes of links and count set above.
    for (std::size_t i = 0; i < in; ++i) fill(first + i, View(block, 6 + i * recordSize, recordSize));
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  out.close();
  // A failed write leaves the stream in error, so this one check covers the header, all the blocks
  // and the final flush.
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace goodsfix::testing
