// The check's verdict on tables whose header or whole file is damaged: a
// header the engine refuses in front of blocks that still hold together is
// a damaged table a repair can take the records from; a file in which
// nothing reads as a table's is unreadable. Reasons are list items: none
// carries a full stop of its own.
#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "tables/check.h"
#include "tests/support/table_fixture.h"
#include "tests/support/table_image.h"
#include "tests/support/temp_dir.h"

namespace goodsfix {
namespace {

using testing::TableFixture;
using testing::TableImage;

// The verdict as one line: "status: reason; reason".
std::string VerdictText(const TableVerdict& verdict) {
  std::string text = StatusName(verdict.status);
  for (std::size_t i = 0; i < verdict.reasons.size(); ++i) text += (i == 0 ? ": " : "; ") + verdict.reasons[i];
  return text;
}

// Bytes that hold no table, the same on every run.
std::string Noise(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// Four blocks of 1 KB after a 2 KB header, keyed on the first field (its
// .PX header is for the case of an index under a table's name).
TableFixture FourBlocks() {
  TableFixture t;
  t.keyFields = 1;
  t.primaryIndexFile = false;
  t.addBlock({1, 2, 3});
  t.addBlock({4, 5});
  t.addBlock({6, 7, 8});
  t.addBlock({9});
  return t;
}

struct Case {
  const char* name;
  // Writes the file to check at path.
  std::function<void(const TableFixture& t, const std::string& path)> make;
  std::string verdict;
};

TEST(CheckVerdict, HeaderDamageBeforeReadableBlocksIsDamagedElseUnreadable) {
  const std::string repairIt = "damaged: header damaged: repair it, with an intact table of the same structure or without one; ";
  const std::string blocksRead = "4 data blocks of 1024 bytes from offset 2048 read as a table's (3 links agree)";
  const Case cases[] = {
      {"undamaged", [](const TableFixture& t, const std::string& path) { t.write(path); }, "ok"},
      {"the first 300 bytes zeroed",
       [](const TableFixture& t, const std::string& path) { t.image().zero(0, 300).write(path); },
       repairIt + "unknown file version 0 (header offset 0x39); " + blocksRead},
      {"the whole header zeroed",
       [](const TableFixture& t, const std::string& path) { t.image().zero(0, 2048).write(path); },
       repairIt + "unknown file version 0 (header offset 0x39); " + blocksRead},
      {"the first 300 bytes noise",
       [](const TableFixture& t, const std::string& path) { t.image().patch(0, Noise(300, 7)).write(path); },
       repairIt + "file type 67 is not a table (0 keyed, 2 unkeyed) (header offset 0x4); " + blocksRead},
      {"only the field list damaged",
       [](const TableFixture& t, const std::string& path) { t.image().setByte(0x78, 0xEE).write(path); },
       repairIt + "field 1 has unknown type 0xEE (header offset 0x78); " + blocksRead},
      {"the whole file noise",
       [](const TableFixture& t, const std::string& path) {
         TableImage(Noise(t.bytes().size(), 7), 2048, 1024).write(path);
       },
       "unreadable: Corrupt table/index header; file type 67 is not a table (0 keyed, 2 unkeyed) (header offset 0x4)"},
      {"the header zeroed and every block too",
       [](const TableFixture& t, const std::string& path) { t.image().zero(0, t.bytes().size()).write(path); },
       "unreadable: Corrupt table/index header; unknown file version 0 (header offset 0x39)"},
      {"an empty file", [](const TableFixture&, const std::string& path) { TableImage("", 2048, 1024).write(path); },
       "unreadable: Corrupt table/index header; file of 0 bytes is shorter than a header"},
      {"a header only, zeroed",
       [](const TableFixture& t, const std::string& path) { TableImage(t.header(), 2048, 1024).zero(0, 300).write(path); },
       "unreadable: Corrupt table/index header; unknown file version 0 (header offset 0x39)"},
      {"the table's .PX under a table's name",
       [](const TableFixture& t, const std::string& path) {
         // With one block behind its header that would read as a table's.
         const std::string index = t.primaryIndex();
         TableImage(index, index.size(), 1024)
             .append(t.bytes().substr(t.image().blockOffset(4), 1024))
             .setLe16(index.size() + 2, 0)
             .write(path);
       },
       "unreadable: Corrupt table/index header; file type 1 is not a table (0 keyed, 2 unkeyed) (header offset 0x4)"},
  };
  const TableFixture t = FourBlocks();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const std::string path = dir.file("t.db");
    c.make(t, path);
    const TableVerdict verdict = CheckTable(path);
    EXPECT_EQ(verdict.path, path);
    EXPECT_EQ(VerdictText(verdict), c.verdict);
  }
}

// A block no link names while the chain runs whole from its first to its
// last block, as the header counts it, is a free block: the engine never
// reads it, so whatever its bytes hold is no damage of the table. A block of
// the chain with the same bytes is.
TEST(CheckVerdict, AFreeBlockOutsideAWholeChainIsNoDamage) {
  // Blocks 1-3 the chain, block 4 freed (no records, linked by nothing).
  TableFixture t;
  t.addBlock({1, 2, 3});
  t.addBlock({4, 5});
  t.addBlock({6, 7, 8});
  t.addBlock({});
  t.blocks[2].next = 0;
  t.blocks[3].next = 0;
  t.blocks[3].prev = 1;
  t.blocks[3].staleTail = {t.record(9, "r9")};
  t.lastBlock = 3;
  const auto freeOne = [&t]() { return t.image().setLe16(0x0A, 3); };
  const std::size_t block4 = t.image().blockOffset(4);
  const std::size_t block3 = t.image().blockOffset(3);
  const Case cases[] = {
      {"the free block as the engine leaves it", [&](const TableFixture&, const std::string& path) {
         freeOne().write(path);
       }, "ok"},
      {"its count not a record count", [&](const TableFixture&, const std::string& path) {
         freeOne().setLe16(block4 + 4, 0x7FFF).write(path);
       }, "ok"},
      {"its header noise", [&](const TableFixture&, const std::string& path) {
         freeOne().patch(block4, Noise(6, 3)).write(path);
       }, "ok"},
      {"its header and first record zeroed", [&](const TableFixture&, const std::string& path) {
         freeOne().zero(block4, 6 + 12).write(path);
       }, "ok"},
      {"the last block of the chain with that count", [&](const TableFixture&, const std::string& path) {
         freeOne().setLe16(block3 + 4, 0x7FFF).write(path);
       }, "damaged: 1 block kept with doubt (damaged-links): block 3: the chain ends: end of chain; "
          "3 records kept with doubt (past-count), the first: block 3 record 1: in a block whose record "
          "count is damaged (last record offset 32767 is not a multiple of the record size); it looks like a "
          "record: a live record, or a stale copy of a deleted one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const std::string path = dir.file("t.db");
    c.make(t, path);
    EXPECT_EQ(VerdictText(CheckTable(path)), c.verdict);
  }
}

}  // namespace
}  // namespace goodsfix
