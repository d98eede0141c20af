// Our header parser against pxlib's on every sample: record and header
// sizes, version, block size, counters, key fields, code page, sort order,
// autoincrement value, and every field's name, type and size.
#include <string>

#include <gtest/gtest.h>

extern "C" {
#include <paradox.h>
}

#include "tables/engine/table_reader.h"
#include "tests/support/samples.h"

namespace goodsfix::engine {
namespace {

// Opens each sample with pxlib and with TableReader and compares the two headers value by value.
// PxlibTable owns the pxlib document, and the header reference taken from it stays valid until
// CompareHeader returns. A failed ASSERT there ends the comparison of that one table, and the loop
// goes on with the next.
struct PxlibTable {
  explicit PxlibTable(const std::string& path) : doc(PX_new()) { opened = PX_open_file(doc, path.c_str()) == 0; }
  ~PxlibTable() {
    // Only a file that did open is closed, but the document is freed either way.
    if (opened) PX_close(doc);
    PX_delete(doc);
  }
  pxdoc_t* doc;
  bool opened = false;
};

void CompareHeader(const std::string& name, const std::string& path) {
  PxlibTable theirs(path);
  // Has to stop here on failure, as px_head is read next.
  ASSERT_TRUE(theirs.opened) << name;
  const pxhead_t& p = *theirs.doc->px_head;
  TableReader reader(path);
  const format::TableHeader& h = reader.header();
  EXPECT_EQ(h.recordSize, p.px_recordsize) << name;
  EXPECT_EQ(h.headerSize, p.px_headersize) << name;
  EXPECT_EQ(h.fileType, p.px_filetype) << name;
  EXPECT_EQ(h.maxTableSize, p.px_maxtablesize) << name;
  EXPECT_EQ(h.numRecords, static_cast<std::uint32_t>(p.px_numrecords)) << name;
  EXPECT_EQ(h.fileBlocks, p.px_fileblocks) << name;
  EXPECT_EQ(h.firstBlock, p.px_firstblock) << name;
  EXPECT_EQ(h.lastBlock, p.px_lastblock) << name;
  EXPECT_EQ(h.primaryKeyFields, p.px_primarykeyfields) << name;
  EXPECT_EQ(h.sortOrder, static_cast<std::uint8_t>(p.px_sortorder)) << name;
  EXPECT_EQ(h.autoInc, static_cast<std::uint32_t>(p.px_autoinc)) << name;
  // The code page is compared only where the header has the extension.
  if (h.hasExtension) {
    EXPECT_EQ(h.dosCodePage, p.px_doscodepage) << name;
  }
  // The loop indexes pxlib's array by our count, so a mismatch must end the comparison first.
  ASSERT_EQ(h.fields.size(), static_cast<std::size_t>(p.px_numfields)) << name;
  for (std::size_t i = 0; i < h.fields.size(); ++i) {
    const pxfield_t& f = p.px_fields[i];
    EXPECT_EQ(h.fields[i].name, f.px_fname) << name << " field " << i;
    // A plain char may be signed; the cast keeps type codes from turning negative.
    EXPECT_EQ(static_cast<int>(h.fields[i].type), static_cast<unsigned char>(f.px_ftype)) << name << " field " << i;
    EXPECT_EQ(static_cast<int>(h.fields[i].width), f.px_flen) << name << " field " << i;
  }
}

TEST(HeaderOracleTest, EverySampleHeaderReadsAsPxlibReadsIt) {
  GOODSFIX_REQUIRE_SAMPLES();
  int compared = 0;
  for (const auto& name : testing::SampleTables()) {
    if (name.rfind("paradoxdriver/encrypt/", 0) == 0) continue;  // we refuse them
    CompareHeader(name, testing::SamplesDir() + "/" + name);
    ++compared;
  }
  // Keeps the test from passing on a sample folder that is nearly empty.
  EXPECT_GE(compared, 100);
}

}  // namespace
}  // namespace goodsfix::engine
