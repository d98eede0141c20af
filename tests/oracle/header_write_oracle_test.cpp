// pxlib, an independent reader, on headers our header writer made from every
// sample's structure: the empty table alone opens with the sample's fields,
// and the sample's blocks behind a header made again give pxlib the
// sample's records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tables/format/header.h"
#include "tables/format/header_write.h"
#include "tables/format/structure.h"
#include "tests/oracle/pxlib_file.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace goodsfix::testing {
namespace {

namespace fmt = goodsfix::format;

// Turns each sample's parsed header into a structure, writes headers from it and lets pxlib judge
// them. Each sample gives two files: a header alone, which must open as an empty table, and a
// header with the original counters in front of the original blocks. ExpectPxlibSees checks both
// against the same structure, and the second file's records must equal those pxlib reads from the
// sample itself.
std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// pxlib's number for a level: 30, 35, 40, 50, 70.
int PxlibLevel(std::uint8_t version) {
  // Tested in rising order, so 5 to 9 give 40, 10 and 11 give 50, and 12 upwards gives 70.
  return version == 3 ? 30 : version == 4 ? 35 : version <= 9 ? 40 : version <= 11 ? 50 : 70;
}

void ExpectPxlibSees(PxlibFile& table, const fmt::TableStructure& s, std::uint32_t records) {
  // The list may be empty even when opening failed, so it is checked before its first entry is
  // used.
  ASSERT_TRUE(table.opened()) << (table.errors().empty() ? "" : table.errors()[0]);
  const pxhead_t& p = *table.doc()->px_head;
  EXPECT_EQ(p.px_recordsize, static_cast<int>(s.recordSize()));
  EXPECT_EQ(p.px_filetype, s.keyed() ? 0 : 2);
  EXPECT_EQ(p.px_maxtablesize, s.blockKb);
  EXPECT_EQ(p.px_fileversion, PxlibLevel(s.version));
  EXPECT_EQ(p.px_numrecords, static_cast<int>(records));
  EXPECT_EQ(p.px_primarykeyfields, s.keyFields);
  EXPECT_EQ(static_cast<std::uint8_t>(p.px_sortorder), s.sortOrder);
  // The code page is compared from version 5 on.
  if (s.version >= 5) {
    EXPECT_EQ(p.px_doscodepage, s.codePage);
  }
  ASSERT_EQ(p.px_numfields, static_cast<int>(s.fields.size()));
  for (std::size_t i = 0; i < s.fields.size(); ++i) {
    EXPECT_EQ(p.px_fields[i].px_fname, s.fields[i].name) << "field " << i;
    EXPECT_EQ(static_cast<unsigned char>(p.px_fields[i].px_ftype), static_cast<int>(s.fields[i].type)) << "field " << i;
    // pxlib's length is held against the width worked out from type and size, not against the size
    // as stored.
    EXPECT_EQ(p.px_fields[i].px_flen, static_cast<int>(fmt::FieldWidth(s.fields[i].type, s.fields[i].size)))
        << "field " << i;
  }
  // The message is evaluated only when the check fails, and then the list has a first entry.
  EXPECT_TRUE(table.errors().empty()) << table.errors()[0];
}

TEST(PxlibOnWrittenHeaders, OpensEveryEmptyTableAndReadsEverySampleBehindItsHeaderMadeAgain) {
  GOODSFIX_REQUIRE_SAMPLES();
  // Paired with PX_shutdown after the loop; the PxlibFile objects live inside it, so they are
  // closed by then.
  PX_boot();
  for (const std::string& name : SampleTables()) {
    if (name.rfind("paradoxdriver/encrypt/", 0) == 0) continue;  // never written
    SCOPED_TRACE(name);
    const std::string path = SamplesDir() + "/" + name;
    const std::string file = ReadFileBytes(path);
    const fmt::TableHeader h =
        fmt::ParseTableHeader(fmt::Bytes(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
    const fmt::TableStructure s = fmt::StructureOf(h);
    TempDir dir;

    const std::string empty = dir.file("empty.db");
    WriteFileBytes(empty, Text(fmt::WriteTableHeader(s)));
    {
      PxlibFile table(empty);
      ExpectPxlibSees(table, s, 0);
      EXPECT_TRUE(table.records().empty());
    }

    const std::string again = dir.file("again.db");
    // The counters come from the sample's header because the blocks behind are the sample's own;
    // without them the header would announce an empty table, as in the first file.
    WriteFileBytes(again, Text(fmt::WriteTableHeader(s, fmt::CountersOf(h))) + file.substr(h.headerSize));
    PxlibFile original(path);
    // records() reads the opened document's header, so the original must have opened before the
    // comparison.
    ASSERT_TRUE(original.opened());
    PxlibFile table(again);
    ExpectPxlibSees(table, s, h.numRecords);
    EXPECT_EQ(table.records(), original.records());
  }
  PX_shutdown();
}

}  // namespace
}  // namespace goodsfix::testing
