// The stages a .DB header is judged in; the layout is in header.h.
#include <cstdio>

#include "tables/format/data_block.h"
#include "tables/format/header.h"

namespace goodsfix::format {

namespace {

std::string Hex(std::size_t value) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "0x%zX", value);
  return buffer;
}

// Builds the message that Passes later copies into the verdict, with the offset of the offending
// bytes.
[[noreturn]] void Fail(const std::string& what, std::size_t offset) {
  throw FormatError(what + " (header offset " + Hex(offset) + ")");
}

// 0x58 without the extension and 0x78 with it. Both the field list and the tail count from here,
// so they agree on the layout.
std::size_t FieldListStart(const TableHeader& h) {
  return kFixedHeaderSize + (h.hasExtension ? kExtensionSize : 0);
}

// Reads a NUL-terminated string that must end before limit.
std::string ReadString(Bytes b, std::size_t& pos, std::size_t limit, const char* what) {
  // The start is kept for the error message. The NUL itself must lie before limit, and pos is left
  // just after it.
  const std::size_t start = pos;
  while (pos < limit && b[pos] != 0) ++pos;
  if (pos >= limit) Fail(std::string(what) + " runs past the header's end", start);
  std::string text(reinterpret_cast<const char*>(b.data() + start), pos - start);
  ++pos;
  return text;
}

// Compares the position reached with the offsets stored in the extension, which count from the end
// of the fixed part. A mismatch means that an earlier part had another length than the header
// claims.
void ParseNumbersAndSortOrder(Bytes b, TableHeader& h, std::size_t pos) {
  if (pos != kFixedHeaderSize + h.fieldNumbersOffset)
    Fail("field numbers at " + Hex(pos) + ", the header says " +
             Hex(kFixedHeaderSize + h.fieldNumbersOffset), at::kFieldNumbersOffset);
  for (auto& field : h.fields) {
    if (pos + 2 > h.headerSize) Fail("field numbers run past the header's end", pos);
    // Replaces the number by position that ParseFieldList gave the field.
    field.number = DecodeLe16(b, pos);
    pos += 2;
  }
  if (pos != kFixedHeaderSize + h.sortOrderIDOffset)
    Fail("sort order name at " + Hex(pos) + ", the header says " +
             Hex(kFixedHeaderSize + h.sortOrderIDOffset), at::kSortOrderIDOffset);
  h.sortOrderID = ReadString(b, pos, h.headerSize, "sort order name");
  if (pos != h.realHeaderSize)
    Fail("header content ends at " + Hex(pos) + ", the header says " + Hex(h.realHeaderSize),
         at::kRealHeaderSize);
  h.parsedEnd = pos;
}

// Runs one stage; a FormatError it throws becomes the verdict's.
template <typename Stage>
bool Passes(HeaderVerdict& verdict, HeaderStage stage, Stage&& run) {
  // Only FormatError becomes a verdict; other exceptions, such as a failed allocation, pass
  // through to the caller. What the stage had already written into the header is kept.
  try {
    run();
    return true;
  } catch (const FormatError& e) {
    verdict.failed = stage;
    verdict.problem = e.what();
    return false;
  }
}

}  // namespace

// The first sieve: does this look like a table at all? It covers what the later steps rest on,
// namely the type, the version, the block size code and room for the extension.
void CheckPlausibleTable(const TableHeader& h) {
  if (h.fileType != kFileTypeKeyed && h.fileType != kFileTypeUnkeyed)
    Fail("file type " + std::to_string(h.fileType) + " is not a table (0 keyed, 2 unkeyed)", at::kFileType);
  if (h.fileVersionID < kMinVersion || h.fileVersionID > kMaxVersion)
    Fail("unknown file version " + std::to_string(h.fileVersionID), at::kFileVersionID);
  if (!IsBlockSizeCode(h.maxTableSize))
    Fail("block size code " + std::to_string(h.maxTableSize) + " outside 1..32 KB", at::kMaxTableSize);
  if (h.recordSize == 0) Fail("record size 0", at::kRecordSize);
  if (VersionHasExtension(h.fileVersionID) && !h.hasExtension) Fail("header ends inside its extension", kFixedHeaderSize);
  // A header that ends before its own field list could not describe a single field.
  if (h.headerSize < FieldListStart(h))
    Fail("header size " + std::to_string(h.headerSize) + " too small", at::kHeaderSize);
}

// Needs CheckPlausibleTable to have passed, since blockSize() rests on the block size code. These
// rules concern how the counts fit together.
void CheckFixedPart(const TableHeader& h) {
  // The record and six more bytes have to fit in one block, so 4096 bytes allow a record of up to
  // 4090.
  if (h.recordSize + 6u > h.blockSize())
    Fail("record size " + std::to_string(h.recordSize) + " does not fit a block of " +
             std::to_string(h.blockSize()) + " bytes", at::kRecordSize);
  if (h.numFields < 1 || h.numFields > 255)
    Fail("field count " + std::to_string(h.numFields) + " outside 1..255", at::kNumFields);
  if (h.primaryKeyFields < 0 || h.primaryKeyFields > h.numFields)
    Fail("key field count " + std::to_string(h.primaryKeyFields) + " outside 0.." +
             std::to_string(h.numFields), at::kPrimaryKeyFields);
  // A keyed type needs at least one key field and an unkeyed type must have none.
  if (h.keyed() != (h.primaryKeyFields > 0))
    Fail("file type " + std::to_string(h.fileType) + " with " +
             std::to_string(h.primaryKeyFields) + " key fields", at::kPrimaryKeyFields);
  if (h.fileVersionID >= 4 && h.headerSize % 0x800 != 0)
    Fail("header size " + std::to_string(h.headerSize) + " is not a multiple of 2048", at::kHeaderSize);
}

void ParseFieldList(Bytes b, TableHeader& h) {
  // Makes a repeated call on the same header start afresh instead of appending the fields twice.
  h.fields.clear();
  std::size_t pos = FieldListStart(h);
  std::size_t offset = 0;
  for (int i = 0; i < h.numFields; ++i, pos += 2) {
    if (pos + 2 > h.headerSize) Fail("field list runs past the header's end", pos);
    // headerSize has not been compared with the file's length at this stage, so both limits are
    // tested. A file cut off after its field list can still have that list read in full.
    if (pos + 2 > b.size()) Fail("the file ends inside the field list", pos);
    const auto type = FieldTypeFromCode(b[pos]);
    if (!type) Fail("field " + std::to_string(i + 1) + " has unknown type " + Hex(b[pos]), pos);
    Field field;
    field.type = *type;
    field.size = b[pos + 1];
    field.width = FieldWidth(*type, field.size);
    // FieldWidth gives 0 for a size the type does not allow. The report points at the size byte,
    // one past the type.
    if (field.width == 0)
      Fail("field " + std::to_string(i + 1) + " of type " + FieldTypeLetter(*type) +
               " has size " + std::to_string(field.size), pos + 1);
    field.offset = offset;
    field.number = static_cast<std::uint16_t>(i + 1);
    offset += field.width;
    h.fields.push_back(field);
  }
  // The widths must fill the record exactly: 10 + 8 + 2 fits a record size of 20 and no other.
  if (offset != h.recordSize)
    Fail("record size " + std::to_string(h.recordSize) + " differs from the fields' " +
             std::to_string(offset) + " bytes", at::kRecordSize);
}

void ParseHeaderTail(Bytes b, TableHeader& h) {
  // Must come first: the reads below are bounded by headerSize, and the copy into raw takes that
  // many bytes.
  if (h.headerSize > b.size())
    Fail("header size " + std::to_string(h.headerSize) + " is beyond the end of the file (" +
             std::to_string(b.size()) + " bytes)", at::kHeaderSize);
  // Skips the descriptors and the pointers after them; with 5 fields that is 10 + 4 + 20 = 34
  // bytes from the start of the list. ParseFieldList must have filled h.fields.
  std::size_t pos = FieldListStart(h) + 2 * h.fields.size() + 4 + 4 * h.fields.size();
  const std::size_t nameLength = h.fileVersionID >= 12 ? 261 : 79;
  if (pos + nameLength > h.headerSize) Fail("table name runs past the header's end", pos);
  // The name is read with its own cursor, because pos has to move by the whole area and not by the
  // name's length.
  std::size_t nameEnd = pos;
  h.tableName = ReadString(b, nameEnd, pos + nameLength, "table name");
  pos += nameLength;
  for (auto& field : h.fields) field.name = ReadString(b, pos, h.headerSize, "field name");
  h.parsedEnd = pos;
  if (h.hasExtension) ParseNumbersAndSortOrder(b, h, pos);
  h.raw.assign(b.begin(), b.begin() + h.headerSize);
}

// Runs the stages in order and stops at the first that fails. The verdict still carries the header
// as far as it was decoded, so a damaged table can give up its readable part.
HeaderVerdict JudgeTableHeader(Bytes b) {
  HeaderVerdict v;
  TableHeader& h = v.header;
  if (!Passes(v, HeaderStage::kFixedPart, [&] { h = DecodeFixedHeader(b); })) return v;
  if (!Passes(v, HeaderStage::kFixedPart, [&] { CheckPlausibleTable(h); })) return v;
  // Encryption is noted and does not fail a stage, so the later stages still run. Being set before
  // CheckFixedPart, it is also known when that check fails.
  v.encrypted = h.encrypted();
  if (!Passes(v, HeaderStage::kFixedPart, [&] { CheckFixedPart(h); })) return v;
  if (!Passes(v, HeaderStage::kFieldList, [&] { ParseFieldList(b, h); })) return v;
  // The result is not needed, as the verdict is returned either way and already holds any failure.
  Passes(v, HeaderStage::kTail, [&] { ParseHeaderTail(b, h); });
  return v;
}

// The strict form of JudgeTableHeader: a failed stage or encryption throws. A structural fault is
// reported ahead of encryption when both apply.
TableHeader ParseTableHeader(Bytes b) {
  HeaderVerdict verdict = JudgeTableHeader(b);
  if (!verdict.sound()) throw FormatError(verdict.problem);
  if (verdict.encrypted)
    Fail("the table is encrypted", verdict.header.hasExtension ? at::kEncryption2 : at::kEncryption1);
  // A member of a local is not moved implicitly on return, so std::move spares copying the fields
  // and the raw bytes.
  return std::move(verdict.header);
}

}  // namespace goodsfix::format
