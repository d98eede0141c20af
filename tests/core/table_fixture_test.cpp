// The table fixture builds what the engine reads: every field type with its
// values, blob values in the leader and in the .MB, a keyed table with its
// .PX; and the image's damage lands exactly where it is asked to.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tables/engine/table_writer.h"
#include "tests/core/writer_fixtures.h"

namespace goodsfix::testing {
namespace {

// Builds small tables with TableFixture, writes them to a temporary directory and reads them back
// as text lines, so the fixture is tested together with the engine that other tests use it on. A
// second test appends one keyed table to another. The last one stays in memory and checks the byte
// edits of TableImage by offset. Head gives the expected start of a printed blob, for example
// "blob:len=2:" for "in".
std::string Head(const std::string& value) {
  return "blob:len=" + std::to_string(value.size()) + ":";
}

TEST(TableFixtureTest, EveryFieldTypeReadsBackAsWritten) {
  TableFixture t({{0x01, 6, "A"}, {0x02, 4, "D"}, {0x03, 2, "S"}, {0x04, 4, "I"}, {0x05, 8, "M$"},
                  {0x06, 8, "N"}, {0x09, 1, "L"}, {0x14, 4, "T"}, {0x15, 8, "TS"}, {0x16, 4, "Inc"},
                  {0x17, 2, "Bcd"}, {0x18, 3, "Y"}, {0x0C, 12, "Memo"}});
  // Far larger than the 12-byte memo field, so this value has to go to the .MB, while "in" fits in
  // the record.
  const std::string longMemo(3000, 'q');
  // Day 730120 is 2000-01-01, times are in milliseconds, and {} stands for a blank. The explicit
  // lengths keep the zero bytes that would otherwise end the string early.
  t.addRecords({t.record({"abc", 730120, -5, 70000, 12.5, -0.25, true, 3600000, 86400000.0 * 730120, 7,
                          std::string("\xC2\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x01", 17),
                          std::string("\x01\x02\x03", 3), Blob{"in"}}),
                t.record({"", {}, {}, {}, {}, {}, false, {}, {}, {}, {}, {}, Blob{longMemo}})});
  TempDir dir;
  const std::string path = t.write(dir.file("t.db"));
  const auto lines = DumpLines(path);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, lines[0].find("\tblob")),
            "abc\t2000-01-01\t-5\t70000\t12.5\t-0.25\tT\t01:00:00.000\t2000-01-01 00:00:00.000\t7\t"
            "0.01\t0x010203");
  EXPECT_NE(lines[0].find(Head("in")), std::string::npos);
  // Five blanks followed by F show that a logical false is kept apart from a blank.
  EXPECT_NE(lines[1].find("\\N\t\\N\t\\N\t\\N\t\\N\tF"), std::string::npos) << lines[1];
  EXPECT_NE(lines[1].find(Head(longMemo)), std::string::npos) << lines[1];
}

TEST(TableFixtureTest, KeyedTableTakesRecordsThroughItsIndex) {
  TableFixture t({{0x04, 4, "Id"}, {0x01, 8, "Name"}});
  t.keyFields = 1;
  t.sortOrderName = "ascii";
  t.addRecords({t.record({1, "one"}), t.record({3, "three"})});
  TempDir dir;
  const std::string target = t.write(dir.file("k.db"));
  TableFixture source = t;
  // The copy keeps the fields, key and sort order but also brings records 1 and 3, which must go
  // so that only record 2 is appended.
  source.blocks.clear();
  source.addRecords({source.record({2, "two"})});
  const auto report = engine::AppendAll(target, source.write(dir.file("s.db")));
  ASSERT_EQ(report.notes.size(), 1u);
  EXPECT_NE(report.notes[0].find("rebuilt"), std::string::npos);
  // Record 2 was added last yet stands between 1 and 3, so rows follow the key and not the order
  // of arrival.
  EXPECT_EQ(DumpLines(target), (std::vector<std::string>{"1\tone", "2\ttwo", "3\tthree"}));
}

TEST(TableImageTest, DamageLandsWhereItIsAsked) {
  TableFixture t;
  t.addBlock({1, 2});
  t.addBlock({3});
  t.addBlock({4, 5});
  TableImage image = t.image();
  EXPECT_EQ(image.blockCount(), 3u);
  // Blocks are numbered from 1, so block 2 begins one block after the header.
  EXPECT_EQ(image.blockOffset(2), image.headerSize() + image.blockSize());
  // Copied out before the swap, since the image is changed in place.
  const std::string block3 = image.bytes().substr(image.blockOffset(3), image.blockSize());
  image.swapBlocks(1, 3);
  EXPECT_EQ(image.bytes().substr(image.blockOffset(1), image.blockSize()), block3);
  image.zeroBlock(2).setByte(0, 0x2A).setLe16(2, 0x1234).setLe32(8, 0xA1B2C3D4);
  EXPECT_EQ(image.bytes().substr(image.blockOffset(2), image.blockSize()), std::string(image.blockSize(), '\0'));
  // Low byte first: 0x1234 at offset 2 gives 34 12, and byte 1 stays zero.
  EXPECT_EQ(image.bytes().substr(0, 4), std::string("\x2A\x00\x34\x12", 4));
  EXPECT_EQ(image.bytes().substr(8, 4), "\xD4\xC3\xB2\xA1");
  image.copy(image.blockOffset(3), image.blockOffset(2), 6).cut(image.size() - 10).append("xyz");
  // The argument of cut is the new length, so ten bytes go and three come back, leaving the last
  // block seven bytes short; the block count still stays 3.
  EXPECT_EQ(image.size(), image.headerSize() + 3 * image.blockSize() - 10 + 3);
  EXPECT_EQ(image.blockCount(), 3u);
  EXPECT_THROW(image.setByte(image.size(), 1), std::out_of_range);
  // Two bytes remain from this offset, so a run of three passes the end by one.
  EXPECT_THROW(image.zero(image.size() - 2, 3), std::out_of_range);
  EXPECT_THROW(image.swapBlocks(1, 4), std::out_of_range);
  EXPECT_THROW(image.cut(image.size() + 1), std::out_of_range);
}

}  // namespace
}  // namespace goodsfix::testing
