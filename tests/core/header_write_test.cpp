// The header writer: every sample's header made again from its own
// structure and counters is the sample's header, byte for byte, outside the
// fields a writer sets freely (header_write.h lists them); the exact bytes
// of small headers of each level; and the structures no header can hold.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tables/format/header.h"
#include "tables/format/header_write.h"
#include "tables/format/structure.h"
#include "tests/support/samples.h"

namespace goodsfix::format {
namespace {

using Header = std::vector<std::uint8_t>;

// Returns the whole file, blocks included, so the result is longer than the header. Callers must
// bound their comparison by the header size.
Header FileStart(const std::string& path) {
  const std::string bytes = testing::ReadFileBytes(path);
  return Header(bytes.begin(), bytes.end());
}

// The bytes of h no structure determines (header_write.h), each with the
// name of its field; nullptr for a byte the structure determines.
std::vector<const char*> FreeBytes(const TableHeader& h) {
  std::vector<const char*> free(h.headerSize, nullptr);
  // Clips at the end of the header, so a range that runs past it is harmless. A later mark
  // replaces an earlier one on the same byte.
  auto mark = [&](std::size_t at, std::size_t n, const char* what) {
    for (std::size_t i = at; i < at + n && i < free.size(); ++i) free[i] = what;
  };
  const std::size_t n = h.fields.size();
  mark(0x16, 8, "0x16/0x1A pointers");
  mark(0x30, 8, "0x30/0x34 pointers");
  mark(at::kUnknown12, 2, "0x12");
  mark(at::kChangeCount1, 2, "0x2D/0x2E change counts");
  mark(at::kRefIntegrity, 1, "0x55 refIntegrity");
  // In the other levels these two bytes are compared like any determined byte.
  if (h.fileVersionID == 4) mark(at::kRealHeaderSize, 2, "0x51 realHeaderSize (3.5)");
  // The field list starts at 0x58, or at 0x78 when the 0x20-byte extension is present.
  const std::size_t fieldInfo = kFixedHeaderSize + (h.hasExtension ? kExtensionSize : 0);
  // The first 2 * n bytes hold each field's type and size and stay determined. After them come a
  // 4-byte pointer to the table name and one for each field.
  mark(fieldInfo + 2 * n, 4 + 4 * n, "table and field name pointers");
  const std::size_t tableName = fieldInfo + 6 * n;
  mark(tableName + h.tableName.size() + 1, TableNameArea(h.fileVersionID) - h.tableName.size() - 1,
       "table name area past the name");
  if (h.hasExtension) {
    mark(at::kHiFieldID, 2, "0x64 hiFieldID");
    mark(at::kUnknown6C, 1, "0x6C");
    mark(at::kChangeCount4, 8, "0x70..0x77 change counts");
    // The stored offset counts from the end of the fixed part, not from the start of the file.
    // Each number takes two bytes.
    mark(kFixedHeaderSize + h.fieldNumbersOffset, 2 * n, "field numbers");
  }
  return free;
}

// rfind with position 0 can match at the start alone, which makes this a prefix test.
bool IsEncryptedSample(const std::string& name) { return name.rfind("paradoxdriver/encrypt/", 0) == 0; }

TEST(HeaderWriteTest, EverySampleHeaderIsMadeAgainFromItsStructure) {
  GOODSFIX_REQUIRE_SAMPLES();
  std::map<std::string, int> samplesDiffering;
  int compared = 0;
  for (const std::string& name : testing::SampleTables()) {
    // The writer makes no encrypted table: the engine reads none.
    if (IsEncryptedSample(name)) continue;
    SCOPED_TRACE(name);
    const Header original = FileStart(testing::SamplesDir() + "/" + name);
    const TableHeader h = ParseTableHeader(original);
    const TableStructure s = StructureOf(h);
    // Checked first because WriteTableHeader throws for a structure with a fault, and this names
    // the fault instead.
    ASSERT_EQ(FindStructureFault(s), std::nullopt);
    // The sample's own counters go back in, so the counter bytes are compared as well.
    const Header written = WriteTableHeader(s, CountersOf(h));
    // The loop below indexes free and original by positions in written, so equal sizes are a
    // precondition for it.
    ASSERT_EQ(written.size(), h.headerSize);
    EXPECT_EQ(HeaderSizeFor(s), h.headerSize);
    const std::vector<const char*> free = FreeBytes(h);
    // A set, so a field of several differing bytes counts once for this sample.
    std::set<std::string> differing;
    for (std::size_t i = 0; i < written.size(); ++i) {
      // A null entry means the structure or the counters fix this byte, and a difference is an
      // error. Differences in named bytes are just tallied.
      if (!free[i]) {
        EXPECT_EQ(int(written[i]), int(original[i])) << "byte 0x" << std::hex << i;
      } else if (written[i] != original[i]) {
        differing.insert(free[i]);
      }
    }
    for (const std::string& field : differing) ++samplesDiffering[field];
    ++compared;
    // What the writer reads back is the structure it was given.
    EXPECT_EQ(StructureOf(ParseTableHeader(written)), s);
  }
  // For the record: where the freely set fields differ from the samples'.
  std::cout << compared << " sample headers made again; freely set fields that differ:\n";
  for (const auto& [field, samples] : samplesDiffering) std::cout << "  " << field << ": " << samples << " samples\n";
}

// Small structures of every level, to the byte.
TableStructure Small(std::uint8_t version) {
  TableStructure s;
  s.version = version;
  s.blockKb = 1;
  s.keyFields = 1;
  s.fields = {{"Id", FieldType::kShort, 2}, {"Name", FieldType::kAlpha, 10}};
  s.sortOrder = 0x4C;
  // From version 5 on a sort order ID is required, while the lower levels have no place for it or
  // for a code page. Setting them regardless would make the structure faulty.
  if (version >= 5) {
    s.sortOrderID = "DBWINUS0";
    s.codePage = 1251;
  }
  s.tableName = "t.db";
  return s;
}

// Bytes appear in file order, so a 16-bit 12 reads "0c00". at() throws if the range leaves the
// header.
std::string Hex(const Header& h, std::size_t from, std::size_t n) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = from; i < from + n; ++i) {
    out += digits[h.at(i) >> 4];
    out += digits[h.at(i) & 15];
  }
  return out;
}

TEST(HeaderWriteTest, LaysOutEachLevelAsTheEngineDoes) {
  struct Case {
    std::uint8_t version;
    // content is the offset just past the last used byte. For version 12: 0x78 + 12 + 4 = 0x88,
    // plus a 261-byte name area gives names at 0x18D; 8 bytes of names, 4 of field numbers and 9
    // of sort order end at 0x1A2. Versions 3 to 11 have a 79-byte name area, hence 0xB7 without
    // the extension and 0xD7 with it.
    std::size_t size, content, names;  // headerSize, used bytes, first field name
  };
  // 0x58 (+0x20 with the extension) + 2 fields x 6 + 4, the name area, the
  // names "Id\0Name\0" (8), then six bytes (3.5) or numbers and "DBWINUS0\0".
  const Case cases[] = {{3, 0xBF, 0xBF, 0xB7}, {4, 0x800, 0xC5, 0xB7}, {9, 0x800, 0xEC, 0xD7},
                        {11, 0x800, 0xEC, 0xD7}, {12, 0x800, 0x1A2, 0x18D}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.version));
    const Header h = WriteTableHeader(Small(c.version));
    ASSERT_EQ(h.size(), c.size);
    // Record size 12, the header size low byte first (0x800 is "0008"), file type 0 and a block
    // size of 1 KB.
    EXPECT_EQ(Hex(h, 0, 6), "0c00" + Hex({std::uint8_t(c.size), std::uint8_t(c.size >> 8)}, 0, 2) + "0001");
    EXPECT_EQ(Hex(h, 0x21, 4), "02000100");
    EXPECT_EQ(int(h[0x39]), c.version);
    EXPECT_EQ(Hex(h, 0x3E, 2), "1f0f");
    // Level 3.0 leaves this word zero. Later levels store the used size, so 0x1A2 reads "a201".
    EXPECT_EQ(Hex(h, 0x51, 2), c.version == 3 ? "0000" : Hex({std::uint8_t(c.content), std::uint8_t(c.content >> 8)}, 0, 2));
    const std::size_t fields = c.version >= 5 ? 0x78 : 0x58;
    // Type and size pairs: a short (03) of 2 bytes, then an alpha (01) of 10.
    EXPECT_EQ(Hex(h, fields, 4), "0302010a");
    // The name follows 2 * 2 bytes of types and sizes and three 4-byte pointers, 16 bytes in all.
    EXPECT_EQ(std::string(h.begin() + fields + 16, h.begin() + fields + 20), "t.db");
    // The explicit length keeps the embedded NULs, at which the comparison string would otherwise
    // end.
    EXPECT_EQ(std::string(h.begin() + c.names, h.begin() + c.names + 8), std::string("Id\0Name\0", 8));
    // Unused space must be zero. For version 3 content equals the size, so nothing is left to
    // check.
    for (std::size_t i = c.content; i < h.size(); ++i) ASSERT_EQ(h[i], 0) << i;
    if (c.version >= 5) {
      EXPECT_EQ(Hex(h, 0x25, 4), "00ff00ff");
      EXPECT_EQ(Hex(h, 0x56, 1), "20");
      const std::string repeated = Hex({std::uint8_t(c.version), 1}, 0, 2);
      EXPECT_EQ(Hex(h, 0x58, 4), repeated + repeated);
      // The fields are numbered 1 and 2, and the stored value is 3.
      EXPECT_EQ(Hex(h, 0x64, 2), "0300");
      // 1251 is 0x4E3.
      EXPECT_EQ(Hex(h, 0x6A, 2), "e304");
      EXPECT_EQ(Hex(h, c.names + 8, 4), "01000200");
      EXPECT_EQ(std::string(h.begin() + c.names + 12, h.begin() + c.names + 21), std::string("DBWINUS0\0", 9));
      // Offsets to the field numbers and the sort order count from 0x58. For version 12 the
      // numbers lie at 0x195, stored as 0x13D.
      EXPECT_EQ(std::size_t{0x58} + (h[0x66] | h[0x67] << 8), c.names + 8);
      EXPECT_EQ(std::size_t{0x58} + (h[0x6E] | h[0x6F] << 8), c.names + 12);
    } else {
      EXPECT_EQ(Hex(h, 0x25, 4), "00000000");
      EXPECT_EQ(Hex(h, 0x56, 1), "00");
    }
  }
}

TEST(HeaderWriteTest, CountersAreTheCallersAndAnEmptyTableByDefault) {
  TableStructure s = Small(12);
  HeaderCounters c;
  c.records = 70000;
  c.blocksInUse = 5;
  c.fileBlocks = 6;
  c.firstBlock = 1;
  c.lastBlock = 4;
  c.maxBlocks = 6;
  c.firstFreeBlock = 6;
  c.autoInc = 44;
  c.updateTime = 0x01020304;
  const Header h = WriteTableHeader(s, c);
  // 70000 is 0x11170, hence "70110100"; then follow blocksInUse 5, fileBlocks 6, firstBlock 1 and
  // lastBlock 4, two bytes each.
  EXPECT_EQ(Hex(h, 0x06, 12), "701101000500060001000400");
  EXPECT_EQ(Hex(h, 0x3A, 2), "0600");
  // autoInc 44 takes four bytes, firstFreeBlock 6 the next two.
  EXPECT_EQ(Hex(h, 0x49, 6), "2c0000000600");
  EXPECT_EQ(Hex(h, 0x60, 4), "04030201");
  const Header empty = WriteTableHeader(s);
  EXPECT_EQ(Hex(empty, 0x06, 12), std::string(24, '0'));
  EXPECT_EQ(Hex(empty, 0x3A, 2), "0000");
  EXPECT_EQ(Hex(empty, 0x49, 6), std::string(12, '0'));
  // Level 3.0 has no update time.
  EXPECT_EQ(WriteTableHeader(Small(3), c).size(), 0xBFu);
}

TEST(HeaderWriteTest, RefusesStructuresNoHeaderCanHold) {
  struct Case {
    const char* what;
    void (*change)(TableStructure&);
    // Index of the field at fault, or nullopt when the fault belongs to the table as a whole.
    std::optional<std::size_t> field;
  };
  // Each change should bring about one fault. The 3.5 memo case therefore also clears the sort
  // order ID and code page, so that the memo field is what gets blamed. "ID" clashes with "Id"
  // because letter case does not tell names apart. The large record has 2 + 4 * 255 = 1022 bytes:
  // less than the 1024 of a block, but more than the 1018 left after its 6-byte header. A table
  // name of 261 characters leaves no room for its NUL in the 261-byte area.
  const Case cases[] = {
      {"unknown version", [](TableStructure& s) { s.version = 13; }, std::nullopt},
      {"block too large for 4.x", [](TableStructure& s) { s.version = 9; s.blockKb = 16; }, std::nullopt},
      {"no fields", [](TableStructure& s) { s.fields.clear(); s.keyFields = 0; }, std::nullopt},
      {"empty name", [](TableStructure& s) { s.fields[1].name.clear(); }, 1},
      {"name too long", [](TableStructure& s) { s.fields[1].name = std::string(26, 'x'); }, 1},
      {"name with NUL", [](TableStructure& s) { s.fields[1].name = std::string("a\0b", 3); }, 1},
      {"same name", [](TableStructure& s) { s.fields[1].name = "ID"; }, 1},
      {"type of a later level", [](TableStructure& s) { s.version = 9; s.fields[1].type = FieldType::kLong; s.fields[1].size = 4; }, 1},
      {"memo in 3.5", [](TableStructure& s) { s.version = 4; s.sortOrderID.clear(); s.codePage = 0; s.fields[1] = {"M", FieldType::kMemo, 20}; }, 1},
      {"size of a fixed type", [](TableStructure& s) { s.fields[0].size = 4; }, 0},
      {"alpha of 0", [](TableStructure& s) { s.fields[1].size = 0; }, 1},
      {"memo leader 0", [](TableStructure& s) { s.fields[1] = {"M", FieldType::kMemo, 10}; }, 1},
      {"BCD of 33 places", [](TableStructure& s) { s.fields[1] = {"B", FieldType::kBcd, 33}; }, 1},
      {"blob in the key", [](TableStructure& s) { s.fields[0] = {"G", FieldType::kGraphic, 10}; }, 0},
      {"more key fields than fields", [](TableStructure& s) { s.keyFields = 3; }, std::nullopt},
      {"record larger than a block", [](TableStructure& s) { s.fields[1].size = 255; s.fields.push_back({"B", FieldType::kAlpha, 255}); s.fields.push_back({"C", FieldType::kAlpha, 255}); s.fields.push_back({"D", FieldType::kAlpha, 255}); }, std::nullopt},
      {"table name too long", [](TableStructure& s) { s.tableName = std::string(261, 't'); }, std::nullopt},
      {"no sort order from 4.x", [](TableStructure& s) { s.sortOrderID.clear(); }, std::nullopt},
      {"code page in 3.0", [](TableStructure& s) { s.version = 3; s.sortOrderID.clear(); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TableStructure s = Small(12);
    // Shows that the unchanged structure is fine, so a fault found below comes from the change.
    ASSERT_EQ(FindStructureFault(s), std::nullopt);
    c.change(s);
    const auto fault = FindStructureFault(s);
    // Stops here when no fault is found, since fault is dereferenced next.
    ASSERT_NE(fault, std::nullopt);
    EXPECT_EQ(fault->field, c.field);
    EXPECT_FALSE(fault->message.empty());
    // The writer must refuse by itself, without relying on callers to have run FindStructureFault.
    EXPECT_THROW(WriteTableHeader(s), FormatError);
  }
}

}  // namespace
}  // namespace goodsfix::format
