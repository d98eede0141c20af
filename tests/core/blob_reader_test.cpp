// Blob values from the .MB: in the leader, in a single-blob block, in a
// suballocated slot; and every bad pointer or a missing .MB gives an
// unreadable value, never an exception or a large allocation.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/record_text.h"
#include "platform/files.h"
#include "tables/engine/table_family.h"
#include "tables/engine/table_reader.h"
#include "tests/support/memory_source.h"
#include "tests/support/table_fixture.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace goodsfix::engine {
namespace {

using testing::FixtureBlock;
using testing::PutLe16;
using testing::PutLe32;
using testing::TableFixture;

constexpr std::size_t kLeader = 5;

// Fields Id (I) and Note (M15: a 5-byte leader).
TableFixture MemoTable() { return TableFixture({{0x04, 4, "Id"}, {0x0C, kLeader + 10, "Note"}}); }

std::string MemoRecord(TableFixture& t, int id, const std::string& leader, std::uint32_t pointer,
                       std::uint32_t length, std::uint16_t modification) {
  std::string r = t.record(id, "");
  r.replace(4, leader.size(), leader);
  PutLe32(r, 4 + kLeader, pointer);
  PutLe32(r, 4 + kLeader + 4, length);
  PutLe16(r, 4 + kLeader + 8, modification);
  return r;
}

const std::string kLong(20, 'L');   // in the single-blob block at 4096
const std::string kSmall = "seven!!";  // in slot 63 of the block at 8192

std::string BlobFile() {
  std::string mb(3 * 4096, '\0');
  mb[1] = 1;  // header block, 1 unit
  mb[4096] = 2;
  PutLe16(mb, 4096 + 1, 1);
  PutLe32(mb, 4096 + 3, static_cast<std::uint32_t>(kLong.size()));
  PutLe16(mb, 4096 + 7, 1);
  mb.replace(4096 + 9, kLong.size(), kLong);
  mb[8192] = 3;
  PutLe16(mb, 8192 + 1, 1);
  const std::size_t slot = 8192 + 12 + 5 * 63;
  mb[slot] = 0x15;  // data at 0x150
  mb[slot + 1] = 1;
  PutLe16(mb, slot + 2, 1);
  mb[slot + 4] = static_cast<char>(kSmall.size());
  mb.replace(8192 + 0x150, kSmall.size(), kSmall);
  return mb;
}

std::vector<std::string> DumpNotes(bool withBlobFile) {
  TableFixture t = MemoTable();
  FixtureBlock block;
  block.records = {
      MemoRecord(t, 1, "abc", 0, 3, 0),
      MemoRecord(t, 2, "LLLLL", 4096 | 0xFF, 20, 1),
      MemoRecord(t, 3, "seven", 8192 | 63, 7, 1),
      MemoRecord(t, 4, "xxxxx", 0x100000 | 0xFF, 20, 1),   // beyond the .MB
      MemoRecord(t, 5, "LLLLL", 4096 | 0xFF, 20, 2),       // modification number differs
      MemoRecord(t, 6, "LLLLL", 4096 | 0xFF, 0xFFFFFFFF, 1),  // absurd length
      MemoRecord(t, 7, "seven", 8192 | 200, 7, 1),         // no such slot
      MemoRecord(t, 8, "seven", 8192 | 62, 7, 1),          // unused slot
      MemoRecord(t, 9, "hdr..", 0 | 0xFF, 20, 1),          // the header block
      MemoRecord(t, 10, "", 0, 0, 0),                      // empty
  };
  t.blocks.push_back(block);
  const std::string tableBytes = t.bytes();
  const std::string blobBytes = BlobFile();
  MemorySource table = testing::InMemory(tableBytes, "m.db");
  MemorySource blobFile = testing::InMemory(blobBytes, "m.mb");
  TableReader reader(table, withBlobFile ? &blobFile : nullptr);
  std::vector<std::string> notes;
  RecordView record;
  while (reader.next(&record)) notes.push_back(cli::DumpBlobValue(reader.readBlob(record.bytes, 1)));
  return notes;
}

std::string Dumped(const std::string& value) {
  BlobValue blob;
  blob.status = BlobValue::Status::kRead;
  blob.data.assign(value.begin(), value.end());
  return cli::DumpBlobValue(blob);
}

TEST(BlobReaderTest, ReadsEveryKindOfPlacementAndFlagsBadPointers) {
  const std::vector<std::string> expected = {
      Dumped("abc"),   Dumped(kLong),     Dumped(kSmall),    "\\E(len=20)", "\\E(len=20)",
      "\\E(len=4294967295)", "\\E(len=7)", "\\E(len=7)", "\\E(len=20)", "\\N"};
  EXPECT_EQ(DumpNotes(true), expected);
}

TEST(BlobReaderTest, MissingBlobFileLeavesOnlyLeaderValuesReadable) {
  const auto notes = DumpNotes(false);
  ASSERT_EQ(notes.size(), 10u);
  EXPECT_EQ(notes[0], Dumped("abc"));
  for (std::size_t i = 1; i < 9; ++i) EXPECT_EQ(notes[i].substr(0, 7), "\\E(len=") << i;
  EXPECT_EQ(notes[9], "\\N");
}

TEST(BlobReaderTest, FindsTheBlobFileInEitherLetterCase) {
  testing::TempDir dir;
  testing::WriteFileBytes(dir.file("A.DB"), "");
  testing::WriteFileBytes(dir.file("A.mb"), "");
  // A file system that ignores letter case finds it under any spelling.
  EXPECT_TRUE(platform::SameFile(FindBlobFile(dir.file("A.DB")), dir.file("A.mb")));
  EXPECT_EQ(FindBlobFile(dir.file("B.db")), "");
}

}  // namespace
}  // namespace goodsfix::engine
