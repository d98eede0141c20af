// Decoding and validation of the .DB header; the layout is in header.h.
#include <cstdio>

#include "tables/format/header.h"

namespace goodsfix::format {

namespace {

// A 64-bit value needs at most 16 digits, so with the prefix and the NUL 19 of the 24 characters
// are used.
std::string Hex(std::size_t value) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "0x%zX", value);
  return buffer;
}

// The offset names the header byte at fault, so a message can be compared directly with a hex
// dump.
[[noreturn]] void Fail(const std::string& what, std::size_t offset) {
  throw FormatError(what + " (header offset " + Hex(offset) + ")");
}

// The offsets count from the start of the file, not from the start of the extension. The caller
// checks that the bytes exist.
void DecodeExtension(Bytes b, TableHeader& h) {
  h.hasExtension = true;
  h.fileVerID3 = DecodeLe16(b, 0x58);
  h.fileVerID4 = DecodeLe16(b, 0x5A);
  h.encryption2 = DecodeLe32(b, 0x5C);
  h.fileUpdateTime = DecodeLe32(b, 0x60);
  h.hiFieldID = DecodeLe16(b, 0x64);
  h.fieldNumbersOffset = DecodeLe16(b, 0x66);
  h.dosCodePage = DecodeLe16(b, 0x6A);
  h.sortOrderIDOffset = DecodeLe16(b, 0x6E);
  h.changeCount4 = DecodeLe16(b, 0x70);
}

// Judges the decoded numbers before any of them steers the variable part's parsing. The order
// matters: the block size code is checked before blockSize() is used, and the field count before
// the key count is compared with it.
void CheckFixedValues(const TableHeader& h, std::size_t available) {
  if (h.fileType != kFileTypeKeyed && h.fileType != kFileTypeUnkeyed)
    Fail("file type " + std::to_string(h.fileType) + " is not a table (0 keyed, 2 unkeyed)", 0x04);
  if (h.fileVersionID < kMinVersion || h.fileVersionID > kMaxVersion)
    Fail("unknown file version " + std::to_string(h.fileVersionID), 0x39);
  if (h.maxTableSize < 1 || h.maxTableSize > 32)
    Fail("block size code " + std::to_string(h.maxTableSize) + " outside 1..32 KB", 0x05);
  if (h.recordSize == 0) Fail("record size 0", 0x00);
  // A block must hold at least one record and six more bytes, so a block of 2048 bytes takes a
  // record of 2042 but not one of 2043.
  if (h.recordSize + 6u > h.blockSize())
    Fail("record size " + std::to_string(h.recordSize) + " does not fit a block of " +
             std::to_string(h.blockSize()) + " bytes", 0x00);
  if (h.numFields < 1 || h.numFields > 255)
    Fail("field count " + std::to_string(h.numFields) + " outside 1..255", 0x21);
  if (h.primaryKeyFields < 0 || h.primaryKeyFields > h.numFields)
    Fail("key field count " + std::to_string(h.primaryKeyFields) + " outside 0.." +
             std::to_string(h.numFields), 0x23);
  // The file type and the key count state the same fact twice and must agree: a keyed type with 0
  // key fields fails, and so does an unkeyed type with 2.
  if (h.keyed() != (h.primaryKeyFields > 0))
    Fail("file type " + std::to_string(h.fileType) + " with " +
             std::to_string(h.primaryKeyFields) + " key fields", 0x23);
  // The offset reported is that of the key field in use, which moves to 0x5C when there is an
  // extension.
  if (h.encrypted()) Fail("the table is encrypted", h.hasExtension ? 0x5C : 0x25);
  // Later parsing bounds its reads by headerSize alone, so without this check a short file would
  // be read past its end.
  if (h.headerSize > available)
    Fail("header size " + std::to_string(h.headerSize) + " is beyond the end of the file (" +
             std::to_string(available) + " bytes)", 0x02);
  // Version 3 headers have no rounding and are exempt. From version 4 on, 6144 passes and 6000
  // fails.
  if (h.fileVersionID >= 4 && h.headerSize % 0x800 != 0)
    Fail("header size " + std::to_string(h.headerSize) + " is not a multiple of 2048", 0x02);
}

// Reads a NUL-terminated string that must end before limit.
std::string ReadString(Bytes b, std::size_t& pos, std::size_t limit, const char* what) {
  // Kept because pos moves on during the scan: the text is cut from here, and an unterminated
  // string is reported at its start. On success pos ends just after the NUL, ready for the next
  // string.
  const std::size_t start = pos;
  while (pos < limit && b[pos] != 0) ++pos;
  if (pos >= limit) Fail(std::string(what) + " runs past the header's end", start);
  std::string text(reinterpret_cast<const char*>(b.data() + start), pos - start);
  ++pos;
  return text;
}

// Walks the two-byte descriptors, type then size, and adds up the widths so that each field learns
// its offset within a record.
void ParseFieldInfo(Bytes b, TableHeader& h, std::size_t pos) {
  std::size_t offset = 0;
  for (int i = 0; i < h.numFields; ++i, pos += 2) {
    if (pos + 2 > h.headerSize) Fail("field list runs past the header's end", pos);
    const auto type = FieldTypeFromCode(b[pos]);
    if (!type) Fail("field " + std::to_string(i + 1) + " has unknown type " + Hex(b[pos]), pos);
    Field field;
    field.type = *type;
    field.size = b[pos + 1];
    // A width of 0 means that the size is not valid for this type. It is refused here, before it
    // can enter the running offset.
    field.width = FieldWidth(*type, field.size);
    if (field.width == 0)
      Fail("field " + std::to_string(i + 1) + " of type " + FieldTypeLetter(*type) +
               " has size " + std::to_string(field.size), pos + 1);
    field.offset = offset;
    // A provisional number by position; a header with an extension replaces it with the stored one
    // later.
    field.number = static_cast<std::uint16_t>(i + 1);
    offset += field.width;
    h.fields.push_back(field);
  }
  // The widths must add up exactly: fields of 4, 20 and 8 bytes need a record size of 32. This
  // ties the field list to the record size checked earlier.
  if (offset != h.recordSize)
    Fail("record size " + std::to_string(h.recordSize) + " differs from the fields' " +
             std::to_string(offset) + " bytes", 0x00);
}

// Runs only for headers with an extension. The position reached by walking the names is compared
// with each offset the header states, so a misread earlier part shows up here instead of giving
// wrong numbers.
void ParseNumbersAndSortOrder(Bytes b, TableHeader& h, std::size_t pos) {
  // Stored offsets count from the end of the fixed part, 0x58, so a list at 0x120 must be recorded
  // as 0xC8.
  if (pos != kFixedHeaderSize + h.fieldNumbersOffset)
    Fail("field numbers at " + Hex(pos) + ", the header says " +
             Hex(kFixedHeaderSize + h.fieldNumbersOffset), 0x66);
  for (auto& field : h.fields) {
    if (pos + 2 > h.headerSize) Fail("field numbers run past the header's end", pos);
    field.number = DecodeLe16(b, pos);
    pos += 2;
  }
  if (pos != kFixedHeaderSize + h.sortOrderIDOffset)
    Fail("sort order name at " + Hex(pos) + ", the header says " +
             Hex(kFixedHeaderSize + h.sortOrderIDOffset), 0x6E);
  h.sortOrderID = ReadString(b, pos, h.headerSize, "sort order name");
  // ReadString has left pos after the name's NUL, and that must be exactly the used size the
  // header records.
  if (pos != h.realHeaderSize)
    Fail("header content ends at " + Hex(pos) + ", the header says " + Hex(h.realHeaderSize),
         0x51);
  h.parsedEnd = pos;
}

// The parts follow one another without markers, so each start depends on the sizes before it. The
// field list has to be read first, as the later steps use h.fields.size().
void ParseVariablePart(Bytes b, TableHeader& h) {
  std::size_t pos = kFixedHeaderSize + (h.hasExtension ? kExtensionSize : 0);
  if (h.headerSize < pos) Fail("header size " + std::to_string(h.headerSize) + " too small", 0x02);
  ParseFieldInfo(b, h, pos);
  // Steps over the field list, the table name pointer and one pointer for each field. For 3 fields
  // that is 6 + 4 + 12 = 22 bytes.
  pos += 2 * h.fields.size() + 4 + 4 * h.fields.size();
  const std::size_t nameLength = h.fileVersionID >= 12 ? 261 : 79;
  if (pos + nameLength > h.headerSize) Fail("table name runs past the header's end", pos);
  // A separate cursor, since the table name sits in an area of fixed length. The field names start
  // after the whole area, however short the name is.
  std::size_t nameEnd = pos;
  h.tableName = ReadString(b, nameEnd, pos + nameLength, "table name");
  pos += nameLength;
  for (auto& field : h.fields) field.name = ReadString(b, pos, h.headerSize, "field name");
  h.parsedEnd = pos;
  // pos now stands after the last field name, which is where the field numbers must begin.
  if (h.hasExtension) ParseNumbersAndSortOrder(b, h, pos);
}

}  // namespace

// Versions 3 and 4 need their exact tests first, or the test for 9 and below would label them 4.x.
std::string TableHeader::versionName() const {
  if (fileVersionID == 3) return "3.0";
  if (fileVersionID == 4) return "3.5";
  if (fileVersionID <= 9) return "4.x";
  if (fileVersionID <= 11) return "5.x";
  return "7.x";
}

// Throws only for a file shorter than the fixed part. Checking the values is left to
// ParseTableHeader, which lets other kinds of file be decoded here too.
TableHeader DecodeFixedHeader(Bytes b) {
  if (b.size() < kFixedHeaderSize)
    throw FormatError("file of " + std::to_string(b.size()) + " bytes is shorter than a header");
  TableHeader h;
  h.recordSize = DecodeLe16(b, 0x00);
  h.headerSize = DecodeLe16(b, 0x02);
  h.fileType = b[0x04];
  h.maxTableSize = b[0x05];
  h.numRecords = DecodeLe32(b, 0x06);
  h.nextBlock = DecodeLe16(b, 0x0A);
  h.fileBlocks = DecodeLe16(b, 0x0C);
  h.firstBlock = DecodeLe16(b, 0x0E);
  h.lastBlock = DecodeLe16(b, 0x10);
  h.unknown12 = DecodeLe16(b, 0x12);
  h.modifiedFlags1 = b[0x14];
  h.indexFieldNumber = b[0x15];
  h.indexRoot = DecodeLe16(b, 0x1E);
  h.numIndexLevels = b[0x20];
  // Signed, so that a count with its top bit set turns negative and fails the range checks.
  h.numFields = DecodeLeS16(b, 0x21);
  h.primaryKeyFields = DecodeLeS16(b, 0x23);
  h.encryption1 = DecodeLe32(b, 0x25);
  h.sortOrder = b[0x29];
  h.modifiedFlags2 = b[0x2A];
  h.changeCount1 = b[0x2D];
  h.changeCount2 = b[0x2E];
  h.writeProtected = b[0x38];
  h.fileVersionID = b[0x39];
  h.maxBlocks = DecodeLe16(b, 0x3A);
  h.auxPasswords = b[0x3D];
  h.autoInc = DecodeLe32(b, 0x49);
  h.firstFreeBlock = DecodeLe16(b, 0x4D);
  h.indexUpdateRequired = b[0x4F];
  h.realHeaderSize = DecodeLe16(b, 0x51);
  h.refIntegrity = b[0x55];
  // Index files of the .PX kind (types 1, 4, 7) have no extension.
  const bool extensionKind = h.fileType != 1 && h.fileType != 4 && h.fileType != 7;
  // When the extension is cut short, hasExtension stays false and nothing is thrown;
  // ParseTableHeader turns that into an error for tables.
  if (extensionKind && h.fileVersionID >= 5 && b.size() >= kFixedHeaderSize + kExtensionSize)
    DecodeExtension(b, h);
  return h;
}

// Goes from the fixed part to its checks and then to the variable part, throwing FormatError at
// the first fault, so a returned header has passed every step.
TableHeader ParseTableHeader(Bytes b) {
  TableHeader h = DecodeFixedHeader(b);
  // Has to come before the parsing: with the flag false, the field list would be looked for at
  // 0x58, where the extension lies.
  if (h.fileVersionID >= 5 && !h.hasExtension && (h.fileType == 0 || h.fileType == 2))
    Fail("header ends inside its extension", kFixedHeaderSize);
  CheckFixedValues(h, b.size());
  ParseVariablePart(b, h);
  if (h.parsedEnd > h.headerSize) Fail("header content runs past the header size", 0x02);
  // The copy stays within the file because CheckFixedValues has compared headerSize with its
  // length.
  h.raw.assign(b.begin(), b.begin() + h.headerSize);
  return h;
}

}  // namespace goodsfix::format
