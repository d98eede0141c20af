// One table of .PX files, sound and damaged, each read by the .PX reader:
// what comes back (the leaves in tree order) or the first fault it names;
// then the same read for a table whose header is lost (the key and the
// first leaf block).
// Every case starts from an index built by the .PX writer for a table keyed
// on one Long field (entries of 10 bytes, 1 KB blocks of 101 entries).
#include "tables/format/px_reader.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tables/format/data_block.h"
#include "tables/format/px_builder.h"
#include "tests/support/table_fixture.h"
#include "tests/support/table_image.h"

namespace goodsfix::format {
namespace {

using testing::TableImage;

constexpr std::size_t kKeySize = 4;
constexpr std::size_t kHeaderSize = 0x800;
constexpr std::size_t kBlockSize = 1024;
// An entry is the key, then the block number as a word at offset 4 and the record count as a word
// at offset 6, then the rest of the tail, 10 bytes in all. The cases below patch entries by these
// offsets.
constexpr std::size_t kEntrySize = kKeySize + kIndexEntryTail;

// Makes entries with rising keys and consecutive block numbers starting at firstBlock. The record
// counts run from 1 to 40 and start over, so entry 41 has 2 records and a mix-up between
// neighbours is noticed.
std::vector<IndexEntry> Leaves(std::size_t count, std::uint16_t firstBlock = 1) {
  std::vector<IndexEntry> leaves;
  for (std::size_t i = 0; i < count; ++i) {
    const auto n = static_cast<std::uint8_t>(i);
    // The key is i as a big-endian Long with the top bit flipped, so comparing bytes gives numeric
    // order. Entry 300 gets the key 80 00 01 2C.
    leaves.push_back({{0x80, 0, static_cast<std::uint8_t>(i >> 8), n},
                      static_cast<std::uint16_t>(firstBlock + i),
                      static_cast<std::uint32_t>(1 + i % 40)});
  }
  return leaves;
}

// Takes the header from a table fixture with one key field, has the writer lay out the blocks
// behind it, and wraps the result so that a case can patch single bytes or words before taking the
// bytes.
TableImage Index(const std::vector<IndexEntry>& leaves) {
  testing::TableFixture table;
  table.keyFields = 1;
  // Bytes only views this string, so it has to be a named local that lives through the call to the
  // writer.
  const std::string header = table.primaryIndex();
  const auto file = BuildPrimaryIndex(Bytes(reinterpret_cast<const std::uint8_t*>(header.data()), header.size()),
                                      kKeySize, leaves);
  return TableImage(std::string(file.begin(), file.end()), kHeaderSize, kBlockSize);
}

// Where entry i of index block number starts.
std::size_t EntryAt(std::uint32_t number, std::size_t i) {
  // Block numbers start at 1, so 0 must not be passed. An i equal to the entry count gives the end
  // of the entries: EntryAt(1, 3) is the place to cut a three-entry block right after its last
  // one.
  return kHeaderSize + (number - 1) * kBlockSize + kBlockHeaderSize + i * kEntrySize;
}

// The data encoding of a word: big-endian, top bit flipped.
std::string DataWord(std::uint16_t value) {
  // For example 40000 is 9C 40 and is stored as 1C 40, and 0 is stored as 80 00. Header fields and
  // entry counts are patched with setLe16 instead, as they are little-endian and keep their top
  // bit.
  return {static_cast<char>((value >> 8) ^ 0x80), static_cast<char>(value & 0xFF)};
}

struct IndexCase {
  const char* name;
  // A function, so that each file is built when its own test runs and not while the table of cases
  // is set up.
  std::function<std::string()> make;
  std::string problem;               // empty: read whole
  std::vector<IndexEntry> leaves;    // what a whole read gives
};

// Three entries fit in one block, so the root is itself the leaf. This and the next list must stay
// above the tables of cases, which copy them: objects in one source file are initialized from top
// to bottom.
const std::vector<IndexEntry> kOneLevel = Leaves(3);
// At 101 entries a block, 250 need three leaf blocks, so the root holds three child links, at
// EntryAt(1, 0) to EntryAt(1, 2).
const std::vector<IndexEntry> kTwoLevels = Leaves(250);  // root in block 1, leaves in 2..4

// The word at offset 4 of a block is the byte offset of its last entry, not a count. A full block
// of 101 entries holds 1000, so 1010 points past the block, and 7 is no multiple of 10. A block
// counts as present once its header is whole: a cut 3 bytes before the entries of block 4 leaves 3
// blocks, while one cut just after its last entry still reads in full.
const IndexCase kCases[] = {
    {"OneLevel", [] { return Index(kOneLevel).bytes(); }, "", kOneLevel},
    {"TwoLevels", [] { return Index(kTwoLevels).bytes(); }, "", kTwoLevels},
    {"Empty", [] { return Index({}).bytes(); }, "", {}},
    {"BlockNumbersAbove32767", [] { return Index(Leaves(2, 40000)).bytes(); }, "", Leaves(2, 40000)},
    {"LastBlockShort",
     [] { return Index(kOneLevel).bytes().substr(0, EntryAt(1, 3)); }, "", kOneLevel},
    {"ShorterThanAHeader", [] { return Index(kOneLevel).bytes().substr(0, 0x40); },
     "it is shorter than an index header", {}},
    {"NotAPrimaryIndex", [] { return Index(kOneLevel).setByte(0x04, 2).bytes(); },
     "it is not a primary index (file type 2)", {}},
    {"KeyOfOtherFields", [] { return Index(kOneLevel).setLe16(0x21, 2).bytes(); },
     "its key (2 fields, entries of 10 bytes) is not the table's (1 fields, entries of 10 bytes)", {}},
    {"EntriesOfOtherSize", [] { return Index(kOneLevel).setLe16(0x00, 12).bytes(); },
     "its key (1 fields, entries of 12 bytes) is not the table's (1 fields, entries of 10 bytes)", {}},
    {"BlockSizeCodeZero", [] { return Index(kOneLevel).setByte(0x05, 0).bytes(); }, "its header is damaged", {}},
    {"BlockSizeCode33", [] { return Index(kOneLevel).setByte(0x05, 33).bytes(); }, "its header is damaged", {}},
    {"HeaderSizeTooSmall", [] { return Index(kOneLevel).setLe16(0x02, 0x40).bytes(); },
     "its header is damaged", {}},
    {"HeaderSizeBeyondTheFile", [] { return Index(kOneLevel).setLe16(0x02, 0xF800).bytes(); },
     "its header is damaged", {}},
    {"RootBeyondTheFile", [] { return Index(kOneLevel).setLe16(0x1E, 9).bytes(); },
     "it links to index block 9, beyond its 1 blocks", {}},
    {"RootZero", [] { return Index(kOneLevel).setLe16(0x1E, 0).bytes(); },
     "it links to index block 0, beyond its 1 blocks", {}},
    {"CutInsideABlockHeader", [] { return Index(kTwoLevels).bytes().substr(0, EntryAt(4, 0) - 3); },
     "it links to index block 4, beyond its 3 blocks", {}},
    {"EntryCountNotAMultiple", [] { return Index(kOneLevel).setLe16(kHeaderSize + 4, 7).bytes(); },
     "index block 1 has no valid entry count", {}},
    {"EntryCountBeyondTheBlock",
     [] { return Index(kOneLevel).setLe16(kHeaderSize + 4, 101 * kEntrySize).bytes(); },
     "index block 1 has no valid entry count", {}},
    {"LeafCountDamaged", [] { return Index(kTwoLevels).setLe16(kHeaderSize + kBlockSize + 4, 0x7001).bytes(); },
     "index block 2 has no valid entry count", {}},
    {"ChildLinkZero", [] { return Index(kTwoLevels).patch(EntryAt(1, 1) + kKeySize, DataWord(0)).bytes(); },
     "it is damaged", {}},
    {"ChildLinkBackToTheRoot",
     [] { return Index(kTwoLevels).patch(EntryAt(1, 2) + kKeySize, DataWord(1)).bytes(); },
     "index block 1 is reached twice", {}},
    {"ChildLinkToALeafTwice",
     [] { return Index(kTwoLevels).patch(EntryAt(1, 2) + kKeySize, DataWord(2)).bytes(); },
     "index block 2 is reached twice", {}},
    {"ChildLinkBeyondTheFile",
     [] { return Index(kTwoLevels).patch(EntryAt(1, 0) + kKeySize, DataWord(40000)).bytes(); },
     "it links to index block 40000, beyond its 4 blocks", {}},
};

class PxReaderDamage : public ::testing::TestWithParam<IndexCase> {};

// Reads the file through a callback over a string, compares the reported problem and the leaves,
// and limits the number of reads so that a loop in the links cannot go unnoticed.
TEST_P(PxReaderDamage, ReadsTheLeavesOrNamesTheFirstFault) {
  const std::string file = GetParam().make();
  std::size_t reads = 0;
  const IndexReadAt read = [&](std::uint64_t offset, MutableBytes out) -> std::size_t {
    ++reads;
    // This test has to come before the subtraction below, which would wrap around for an offset
    // beyond the end.
    if (offset >= file.size()) return 0;
    // Near the end of the file fewer bytes are given than were asked for, and the count tells the
    // reader so. The case with a short last block depends on this.
    const std::size_t n = std::min<std::size_t>(out.size(), file.size() - static_cast<std::size_t>(offset));
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), n, out.begin());
    return n;
  };
  const PrimaryIndexLeaves index = ReadPrimaryIndex(file.size(), read, 1, kKeySize);
  // The text is compared in full, including block numbers and counts, so a file with a fault must
  // be reported under the one the reader meets first.
  EXPECT_EQ(index.problem, GetParam().problem);
  if (GetParam().problem.empty()) {
    // ASSERT stops the test here when the sizes differ; the loop would otherwise index past the
    // end of the shorter list.
    ASSERT_EQ(index.leaves.size(), GetParam().leaves.size());
    for (std::size_t i = 0; i < index.leaves.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(index.leaves[i].key, GetParam().leaves[i].key);
      EXPECT_EQ(index.leaves[i].block, GetParam().leaves[i].block);
      EXPECT_EQ(index.leaves[i].records, GetParam().leaves[i].records);
    }
  }
  // The header, then each block at most once.
  EXPECT_LE(reads, 1 + (file.size() > kHeaderSize ? (file.size() - kHeaderSize) / kBlockSize + 1 : 0));
}

// The case names become part of the test names, so they must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PxReaderDamage, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

// The same indexes read as the structure inference reads them, knowing no
// table: the key the header describes, or why it is no primary index, and
// the entries of the first leaf block (what is there before the walk stops).
struct FirstLeafCase {
  const char* name;
  std::function<std::string()> make;
  // Names faults of the header only. Damage further down in the tree leaves this empty and just
  // yields fewer entries, or none.
  std::string problem;               // empty: a primary index of one Long key field
  std::vector<IndexEntry> leaves;
};

// Takes the entries from from up to but not including to, which must not be greater than the size
// of the list.
std::vector<IndexEntry> Slice(const std::vector<IndexEntry>& all, std::size_t from, std::size_t to) {
  return {all.begin() + static_cast<std::ptrdiff_t>(from), all.begin() + static_cast<std::ptrdiff_t>(to)};
}

// This read is more lenient about links and stricter about entries than the full one. It follows
// only the first child, so a zero second link does no harm. Entries with a block number above
// 32767 or a negative record count are dropped, though the full read accepts such block numbers. A
// last block that is cut short gives nothing here, while the full read still takes its entries.
const FirstLeafCase kFirstLeafCases[] = {
    {"OneLevel", [] { return Index(kOneLevel).bytes(); }, "", kOneLevel},
    {"TwoLevels", [] { return Index(kTwoLevels).bytes(); }, "", Slice(kTwoLevels, 0, 101)},
    {"Empty", [] { return Index({}).bytes(); }, "", {}},
    {"ANegativeRecordCountLeavesItsEntryOut",
     [] { return Index(kOneLevel).patch(EntryAt(1, 1) + kKeySize + 2, DataWord(0xFFFF)).bytes(); }, "",
     {kOneLevel[0], kOneLevel[2]}},
    {"BlockNumbersAbove32767LeaveTheirEntriesOut", [] { return Index(Leaves(2, 40000)).bytes(); }, "", {}},
    {"LastBlockShort", [] { return Index(kOneLevel).bytes().substr(0, EntryAt(1, 3)); }, "", {}},
    {"RootZero", [] { return Index(kOneLevel).setLe16(0x1E, 0).bytes(); }, "", {}},
    {"RootBeyondTheFile", [] { return Index(kOneLevel).setLe16(0x1E, 9).bytes(); }, "", {}},
    {"EntryCountNotAMultiple", [] { return Index(kOneLevel).setLe16(kHeaderSize + 4, 7).bytes(); }, "", {}},
    {"FirstChildLinkZero", [] { return Index(kTwoLevels).patch(EntryAt(1, 0) + kKeySize, DataWord(0)).bytes(); },
     "", {}},
    {"SecondChildLinkZero", [] { return Index(kTwoLevels).patch(EntryAt(1, 1) + kKeySize, DataWord(0)).bytes(); },
     "", Slice(kTwoLevels, 0, 101)},
    {"LevelsBeyondTheLimit", [] { return Index(kOneLevel).setByte(0x20, 9).bytes(); }, "", {}},
    {"ShorterThanAHeader", [] { return Index(kOneLevel).bytes().substr(0, 0x40); }, "shorter than an index header", {}},
    {"KeyListCut", [] { return Index(kOneLevel).bytes().substr(0, 0x59); }, "key list past the header", {}},
    {"NotAPrimaryIndex", [] { return Index(kOneLevel).setByte(0x04, 2).bytes(); }, "not a primary index", {}},
    {"NoKeyField", [] { return Index(kOneLevel).setLe16(0x21, 0).bytes(); }, "key field count 0", {}},
    {"SeventeenKeyFields", [] { return Index(kOneLevel).setLe16(0x21, 17).bytes(); }, "key field count 17", {}},
    {"VersionZero", [] { return Index(kOneLevel).setByte(0x39, 0).bytes(); }, "unknown version 0", {}},
    {"BlockSizeCode33", [] { return Index(kOneLevel).setByte(0x05, 33).bytes(); }, "damaged index header", {}},
    {"HeaderSizeTooSmall", [] { return Index(kOneLevel).setLe16(0x02, 0x40).bytes(); }, "damaged index header", {}},
    {"KeyFieldOfNoType", [] { return Index(kOneLevel).setByte(0x58, 0xEE).bytes(); },
     "key field 1 of no known type", {}},
    {"EntriesOfOtherSize", [] { return Index(kOneLevel).setLe16(0x00, 12).bytes(); },
     "entry size differs from the key's", {}},
};

class PxFirstLeafDamage : public ::testing::TestWithParam<FirstLeafCase> {};

TEST_P(PxFirstLeafDamage, ReadsTheKeyAndTheFirstLeafOrNamesWhyItIsNoIndex) {
  const std::string file = GetParam().make();
  // Keeps the offset and size of each request, not just a count, because the end of the test
  // checks where the reader went.
  std::vector<std::pair<std::uint64_t, std::size_t>> reads;
  const IndexReadAt read = [&](std::uint64_t offset, MutableBytes out) -> std::size_t {
    reads.push_back({offset, out.size()});
    if (offset >= file.size()) return 0;
    const std::size_t n = std::min<std::size_t>(out.size(), file.size() - static_cast<std::size_t>(offset));
    std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(offset), n, out.begin());
    return n;
  };
  std::string problem;
  const auto key = ReadPrimaryIndexKey(read, &problem);
  EXPECT_EQ(problem, GetParam().problem);
  // A key must be returned exactly when no problem is named; a caller can rely on either one.
  ASSERT_EQ(key.has_value(), GetParam().problem.empty());
  // Without a key there is no entry size to read leaves by, so a case with a bad header ends here.
  if (!key) return;
  ASSERT_EQ(key->fields.size(), 1u);
  EXPECT_EQ(key->fields[0].type, FieldType::kLong);
  EXPECT_EQ(key->fields[0].size, 4);
  EXPECT_EQ(key->keySize, kKeySize);
  // Drops the requests made for the header, so that the checks below apply only to the walk down
  // to the leaf.
  reads.clear();
  const std::vector<IndexEntry> leaves = ReadFirstLeafBlock(file.size(), read, *key);
  ASSERT_EQ(leaves.size(), GetParam().leaves.size());
  for (std::size_t i = 0; i < leaves.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(leaves[i].key, GetParam().leaves[i].key);
    EXPECT_EQ(leaves[i].block, GetParam().leaves[i].block);
    EXPECT_EQ(leaves[i].records, GetParam().leaves[i].records);
  }
  // Whole blocks inside the file, one a level.
  EXPECT_LE(reads.size(), static_cast<std::size_t>(kMaxFirstLeafLevels));
  // The callback would answer a request past the end with fewer bytes, so the results alone would
  // not show one. Looking at the requests proves that the reader checks a link against the file
  // size before it reads.
  for (const auto& [offset, size] : reads) {
    EXPECT_EQ(size, kBlockSize);
    EXPECT_LE(offset + size, file.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, PxFirstLeafDamage, ::testing::ValuesIn(kFirstLeafCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(PxReaderTest, EntryDecodesAsTheWriterEncodes) {
  // The values sit at the edges: block numbers 32768 and 65535 need all 16 bits, and 0x7FFF is the
  // largest record count that is not negative as a signed word. Decoding must keep such block
  // numbers; leaving them out is up to the first-leaf read.
  for (const IndexEntry& entry : {IndexEntry{{1, 2, 3, 4}, 1, 1}, IndexEntry{{0xFF, 0, 0, 0x80}, 65535, 0x7FFF},
                                  IndexEntry{{0, 0, 0, 0}, 32768, 0}}) {
    std::vector<std::uint8_t> bytes(kEntrySize);
    EncodeIndexEntry(bytes, entry);
    const IndexEntry decoded = DecodeIndexEntry(bytes, kKeySize);
    EXPECT_EQ(decoded.key, entry.key);
    EXPECT_EQ(decoded.block, entry.block);
    EXPECT_EQ(decoded.records, entry.records);
  }
  // One byte less than the key and tail need must throw, so that the decoder does not read past
  // its input.
  const std::vector<std::uint8_t> shortEntry(kEntrySize - 1);
  EXPECT_THROW(DecodeIndexEntry(shortEntry, kKeySize), FormatError);
}

}  // namespace
}  // namespace goodsfix::format
