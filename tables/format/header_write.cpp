/*
 * Builds a complete table header in memory from a structure and a set of counters. The structure
 * is checked and turned into a table of offsets first; the writing steps then fill a zeroed buffer
 * at those offsets. Since the buffer starts as zeros, terminators, pointers and padding need no
 * writes of their own. The version decides whether the extension and the parts that depend on it
 * are written.
 */
#include "tables/format/header_write.h"

namespace goodsfix::format {

namespace {

constexpr std::uint8_t kFirstVersionWithExtension = 5;
constexpr std::size_t kHeaderUnit = 0x800;
constexpr std::uint32_t kEncryptionMarkWithExtension = 0xFF00FF00u;
// The free fields' values (header_write.h says why).
constexpr std::uint16_t kWrittenUnknown12 = 3;
constexpr std::uint8_t kWrittenChangeCount1 = 2;
constexpr std::uint8_t kWrittenChangeCount2 = 1;
constexpr std::uint16_t kWrittenChangeCount4 = 1;
constexpr std::uint8_t kWritten6C = 1;

// Where the parts of the variable part start.
struct Layout {
  // Offsets count from the header's first byte. The two that belong to the extension stay 0
  // without it.
  std::size_t fieldInfo = 0;
  std::size_t tableName = 0;
  std::size_t fieldNames = 0;
  std::size_t fieldNumbers = 0;  // with the extension
  std::size_t sortOrderID = 0;   // with the extension
  std::size_t content = 0;       // end of the content (realHeaderSize)
  std::size_t size = 0;          // headerSize
};

bool WithExtension(const TableStructure& s) { return s.version >= kFirstVersionWithExtension; }

// The only place where positions are worked out, so the size reported to callers and the bytes
// written cannot differ. A faulty structure throws before any arithmetic is done on it.
Layout LayOut(const TableStructure& s) {
  if (auto fault = FindStructureFault(s)) throw FormatError(fault->message);
  const std::size_t n = s.fields.size();
  Layout l;
  l.fieldInfo = kFixedHeaderSize + (WithExtension(s) ? kExtensionSize : 0);
  // Leaves room for two descriptor bytes per field, one four-byte pointer for the table name and
  // one per field: 3 fields take 22 bytes.
  l.tableName = l.fieldInfo + 2 * n + 4 + 4 * n;
  l.fieldNames = l.tableName + TableNameArea(s.version);
  std::size_t end = l.fieldNames;
  // The extra byte is each name's NUL.
  for (const FieldSpec& f : s.fields) end += f.name.size() + 1;
  if (s.version == 4) end += 6;  // six bytes of unknown use, zero
  if (WithExtension(s)) {
    l.fieldNumbers = end;
    l.sortOrderID = l.fieldNumbers + 2 * n;
    end = l.sortOrderID + s.sortOrderID.size() + 1;
  }
  l.content = end;
  // Rounds up to whole units of 2048 bytes: content of 2100 becomes 4096, and exactly 2048 stays
  // 2048. Version 3 keeps the bare length.
  l.size = s.version == 3 ? end : (end + kHeaderUnit - 1) / kHeaderUnit * kHeaderUnit;
  return l;
}

// Writes no NUL; the terminator is the zero already in the buffer, for which LayOut reserved room.
void PutText(MutableBytes b, std::size_t at, const std::string& text) {
  RequireRange(b, at, text.size());
  for (std::size_t i = 0; i < text.size(); ++i) b[at + i] = static_cast<std::uint8_t>(text[i]);
}

void WriteCounters(MutableBytes b, const TableStructure& s, const HeaderCounters& c) {
  EncodeLe32(b, at::kNumRecords, c.records);
  EncodeLe16(b, at::kNextBlock, c.blocksInUse);
  EncodeLe16(b, at::kFileBlocks, c.fileBlocks);
  EncodeLe16(b, at::kFirstBlock, c.firstBlock);
  EncodeLe16(b, at::kLastBlock, c.lastBlock);
  EncodeLe16(b, at::kMaxBlocks, c.maxBlocks);
  EncodeLe16(b, at::kFirstFreeBlock, c.firstFreeBlock);
  EncodeLe32(b, at::kAutoInc, c.autoInc);
  // Below version 5 this offset falls inside the field list and must not be touched.
  if (WithExtension(s)) EncodeLe32(b, at::kFileUpdateTime, c.updateTime);
}

void WriteFixedPart(MutableBytes b, const TableStructure& s, const Layout& l) {
  EncodeLe16(b, at::kRecordSize, static_cast<std::uint16_t>(s.recordSize()));
  EncodeLe16(b, at::kHeaderSize, static_cast<std::uint16_t>(l.size));
  EncodeU8(b, at::kFileType, s.keyed() ? kFileTypeKeyed : kFileTypeUnkeyed);
  EncodeU8(b, at::kMaxTableSize, s.blockKb);
  EncodeLe16(b, at::kUnknown12, kWrittenUnknown12);
  EncodeLe16(b, at::kNumFields, static_cast<std::uint16_t>(s.fields.size()));
  EncodeLe16(b, at::kPrimaryKeyFields, s.keyFields);
  EncodeU8(b, at::kSortOrder, s.sortOrder);
  EncodeU8(b, at::kChangeCount1, kWrittenChangeCount1);
  EncodeU8(b, at::kChangeCount2, kWrittenChangeCount2);
  EncodeU8(b, at::kFileVersionID, s.version);
  EncodeU8(b, at::kUnencryptedMark, 0x1F);
  // Records the end of the content before rounding, which the parser compares with the position it
  // reaches when there is an extension.
  EncodeU8(b, at::kUnencryptedMark + 1, 0x0F);
  // Level 3.0 leaves the used size unset; it is the header's size there.
  if (s.version >= 4) EncodeLe16(b, at::kRealHeaderSize, static_cast<std::uint16_t>(l.content));
}

void WriteExtension(MutableBytes b, const TableStructure& s, const Layout& l) {
  // The key moves to 0x5C (0 here); 0x25 holds this mark instead.
  EncodeLe32(b, at::kEncryption1, kEncryptionMarkWithExtension);
  EncodeU8(b, at::kUnknown56, 0x20);
  // The version in the low byte under a high byte of 1: version 12 gives 0x010C in both fields.
  const auto repeated = static_cast<std::uint16_t>(0x100 + s.version);
  EncodeLe16(b, at::kFileVerID3, repeated);
  EncodeLe16(b, at::kFileVerID4, repeated);
  EncodeLe16(b, at::kHiFieldID, static_cast<std::uint16_t>(s.fields.size() + 1));
  // Stored relative to the end of the fixed part, as the parser expects; the sort order offset
  // below follows the same rule.
  EncodeLe16(b, at::kFieldNumbersOffset, static_cast<std::uint16_t>(l.fieldNumbers - kFixedHeaderSize));
  EncodeLe16(b, at::kDosCodePage, s.codePage);
  EncodeU8(b, at::kUnknown6C, kWritten6C);
  EncodeU8(b, at::kUnknown6D, 1);
  EncodeLe16(b, at::kSortOrderIDOffset, static_cast<std::uint16_t>(l.sortOrderID - kFixedHeaderSize));
  EncodeLe16(b, at::kChangeCount4, kWrittenChangeCount4);
}

// Takes each start from the layout instead of running on from the last write, so the gaps between
// the parts stay zero.
void WriteVariablePart(MutableBytes b, const TableStructure& s, const Layout& l) {
  std::size_t pos = l.fieldInfo;
  for (const FieldSpec& f : s.fields) {
    EncodeU8(b, pos++, static_cast<std::uint8_t>(f.type));
    EncodeU8(b, pos++, f.size);
  }
  // The pointers after the field list stay zero.
  PutText(b, l.tableName, s.tableName);
  pos = l.fieldNames;
  for (const FieldSpec& f : s.fields) {
    PutText(b, pos, f.name);
    // Steps over the name and its NUL, the same advance that LayOut counted.
    pos += f.name.size() + 1;
  }
  // The six bytes that version 4 adds after the names are already zero, so nothing is left to
  // write for it.
  if (!WithExtension(s)) return;
  pos = l.fieldNumbers;
  for (std::size_t i = 0; i < s.fields.size(); ++i, pos += 2)
    EncodeLe16(b, pos, static_cast<std::uint16_t>(i + 1));
  PutText(b, l.sortOrderID, s.sortOrderID);
}

}  // namespace

// Lets a header be written anew for existing blocks: these are the values that WriteTableHeader
// cannot derive from a structure.
HeaderCounters CountersOf(const TableHeader& h) {
  HeaderCounters c;
  c.records = h.numRecords;
  c.blocksInUse = h.nextBlock;
  c.fileBlocks = h.fileBlocks;
  c.firstBlock = h.firstBlock;
  c.lastBlock = h.lastBlock;
  c.maxBlocks = h.maxBlocks;
  c.firstFreeBlock = h.firstFreeBlock;
  c.autoInc = h.autoInc;
  c.updateTime = h.fileUpdateTime;
  return c;
}

// Runs the whole layout, so it fails for the same structures as WriteTableHeader.
std::size_t HeaderSizeFor(const TableStructure& structure) { return LayOut(structure).size; }

std::vector<std::uint8_t> WriteTableHeader(const TableStructure& s, const HeaderCounters& counters) {
  const Layout l = LayOut(s);
  // The zero fill is relied on by every step below; a reused buffer would leave stale bytes in the
  // gaps.
  std::vector<std::uint8_t> header(l.size, 0);
  const MutableBytes b(header);
  WriteFixedPart(b, s, l);
  if (WithExtension(s)) WriteExtension(b, s, l);
  WriteVariablePart(b, s, l);
  WriteCounters(b, s, counters);
  return header;
}

}  // namespace goodsfix::format
