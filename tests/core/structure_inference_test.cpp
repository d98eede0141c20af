// The structure of a table rebuilt from its damaged file: each kind of
// evidence on a small table built for it, and each refusal.
#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tables/format/field_codec.h"
#include "tables/format/file_names.h"
#include "tables/format/header.h"
#include "tables/format/px_builder.h"
#include "tables/structure/byte_reader.h"
#include "tables/structure/geometry.h"
#include "tables/structure/infer.h"
#include "tables/structure/record_sample.h"
#include "tests/support/samples.h"
#include "tests/support/structure_damage.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_dir.h"

namespace goodsfix {
namespace {

namespace fmt = goodsfix::format;
using structure::Inference;
using testing::Blob;
using testing::FieldValue;
using testing::TableFixture;
using testing::TempDir;

// Type codes for the fixtures' field lists. FieldTypeLetter prints kMoney as $, kAuto as +, kStamp
// as @ and kBcd as #, which is how the expected strings below spell them.
constexpr std::uint8_t kA = 0x01, kD = 0x02, kS = 0x03, kI = 0x04, kMoney = 0x05, kN = 0x06, kL = 0x09,
                       kM = 0x0C, kG = 0x10, kT = 0x14, kStamp = 0x15, kAuto = 0x16, kBcd = 0x17;

const char* const kWords[] = {"Anna",   "Boris",         "Victor Petrov", "Galina",  "Dmitry",
                              "Elena",  "Zhanna Orlova", "Igor",          "Kirill",  "Larisa Smirnova",
                              "Mikhail", "Nadezhda",     "Oleg",          "Pavel",   "Raisa"};

std::int64_t Day(int year, int month, int day) { return fmt::DayNumberFromDate({year, month, day}); }

// A BCD value with 2 decimals (cents), positive.
std::string Bcd2(std::int64_t cents) {
  // The digits are packed two to a byte from the last byte backwards. 1037 cents puts 0x37 in byte
  // 16 and 0x10 in byte 15, and the bytes between them and the leading 0xC2 stay zero.
  std::string b(17, '\0');
  b[0] = static_cast<char>(0xC2);
  for (int i = 16; i >= 1 && cents > 0; --i) {
    const int low = static_cast<int>(cents % 10);
    cents /= 10;
    const int high = static_cast<int>(cents % 10);
    cents /= 10;
    b[static_cast<std::size_t>(i)] = static_cast<char>(high << 4 | low);
  }
  return b;
}

// The fields of every kind the values tell apart, 60 records of the values
// such fields hold.
TableFixture EveryKind() {
  TableFixture t({{kI, 4, "Id"}, {kA, 16, "Name"}, {kD, 4, "Born"}, {kT, 4, "At"}, {kN, 8, "Price"},
                  {kL, 1, "Ok"}, {kS, 2, "Qty"}, {kStamp, 8, "Stamp"}, {kBcd, 2, "Exact"}});
  t.blockKb = 2;
  std::vector<std::string> records;
  for (int i = 0; i < 60; ++i) {
    // The day of the month is 1, 8, 15 or 22, so the date exists in whatever month it falls. Row 5
    // gives 8 June 1955.
    const std::int64_t day = Day(1950 + i % 50, 1 + i % 12, 1 + i * 7 % 28);
    // A whole number of seconds below one day, in milliseconds: row 30 gives 110130 % 86400 =
    // 23730 seconds, stored as 23730000.
    const std::int64_t ms = (i * 3671 % 86400) * 1000;
    std::string name = kWords[i % 15];
    if (i % 4 == 0) name += " Jr";
    // Sixteen characters in a field of 16, so at least this record has no zero padding. That gives
    // the text's last byte a use; the test with a 30-character field shows the doubt that remains
    // when no value reaches the end.
    if (i == 7) name = "Konstantin Fedor";  // fills the field
    records.push_back(t.record({std::int64_t{i + 1}, name, day, ms, 12.5 * (i % 9) + 0.25, i % 3 == 0,
                                std::int64_t{i % 40}, static_cast<double>(day) * 86400000.0 + static_cast<double>(ms),
                                Bcd2(1000 + 37 * i)}));
  }
  t.addRecords(records);
  return t;
}

// Clears the half-open range from..to and keeps the length, so the blocks behind a cleared header
// stay at their offsets. A range end past the data is cut to its size. The bytes are taken by
// value, so the caller's copy is untouched.
std::string Zeroed(std::string bytes, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < std::min(to, bytes.size()); ++i) bytes[i] = '\0';
  return bytes;
}

std::size_t HeaderSizeOf(const TableFixture& t) { return t.header().size(); }

// Writes each field as its letter, its size and a space, so an expected string such as "I4 N8 "
// must end in a space as well.
std::string Letters(const fmt::TableStructure& s) {
  std::string letters;
  for (const auto& f : s.fields) letters += std::string(1, fmt::FieldTypeLetter(f.type)) + std::to_string(f.size) + " ";
  return letters;
}

bool Mentions(const std::vector<std::string>& lines, const std::string& part) {
  for (const auto& l : lines) {
    if (l.find(part) != std::string::npos) return true;
  }
  return false;
}

// Joins the three lists of messages for the failure output, so that a failed check shows what the
// inference could not settle, what it doubted and what it chose between.
std::string Lines(const Inference& inf) {
  std::string all;
  for (const auto* list : {&inf.undetermined, &inf.doubts, &inf.choices})
    for (const auto& l : *list) all += l + "\n";
  return all;
}

// Writes the fixture's family, then overwrites the table with damaged bytes.
std::string WriteDamaged(const TempDir& dir, const TableFixture& t, const std::string& damaged,
                         const std::string& name = "t.db") {
  // The write comes first because it also makes the files that belong to the table, such as the
  // blob file. Only the table itself is then overwritten, so evidence in its companions stays
  // intact.
  const std::string path = t.write(dir.file(name));
  testing::WriteFileBytes(path, damaged);
  return path;
}

TEST(StructureGeometry, FoundFromTheBlocksWithTheHeaderZeroed) {
  struct Case {
    std::uint8_t blockKb, version;
  } cases[] = {{1, 12}, {2, 12}, {4, 12}, {16, 12}, {2, 9}, {1, 3}, {2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.blockKb) + " KB, version " + std::to_string(c.version));
    // The record count grows with the block size, 90 for 1 KB and 1440 for 16 KB, so that the
    // larger blocks do not take in the whole table at once and leave too few block boundaries to
    // find.
    TableFixture t = testing::PatternTable(c.blockKb * 90, testing::kNameAndCount, c.blockKb);
    t.version = c.version;
    // With the entire header cleared, neither its size nor the block size can be read from it;
    // both have to follow from the blocks.
    const std::string bytes = Zeroed(t.bytes(), 0, HeaderSizeOf(t));
    const fmt::Bytes view(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    const auto g = structure::FindGeometry(view, bytes.size());
    ASSERT_TRUE(g.has_value());
    EXPECT_EQ(g->headerSize, HeaderSizeOf(t));
    EXPECT_EQ(g->blockSize, c.blockKb * 1024u);
    EXPECT_EQ(g->blocks, t.blocks.size());
  }
}

TEST(StructureGeometry, NoneInBytesThatHoldNoBlocks) {
  // The seed is fixed and the generator's output is set by the C++ standard, so the noise is the
  // same in each run and a false match would show up every time.
  std::mt19937 noise(7);
  std::vector<std::uint8_t> bytes(40000);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(noise());
  EXPECT_FALSE(structure::FindGeometry(bytes, bytes.size()).has_value());
  std::vector<std::uint8_t> zeros(40000, 0);
  EXPECT_FALSE(structure::FindGeometry(zeros, zeros.size()).has_value());
}

TEST(StructureSample, ReadsABoundedNumberOfBlocks) {
  TableFixture shape = testing::PatternTable(0);
  TempDir dir;
  const std::string path = dir.file("big.db");
  testing::WritePackedTable(path, shape, 100000, [](std::uint64_t i, fmt::MutableBytes r) {
    // The record is 24 bytes: the text takes the first 20 and the integer the last four. Numbering
    // from 1 keeps the integer from being zero, and the changing first letter keeps the text from
    // being empty.
    fmt::EncodeInteger(r.subspan(20, 4), static_cast<std::int64_t>(i + 1));
    r[0] = static_cast<std::uint8_t>('a' + i % 26);
  });
  auto file = structure::OpenFileReader(path);
  // Geometry gets only the prefix but also the size of the whole file, since the blocks it counts
  // go on past the bytes it is shown.
  const std::vector<std::uint8_t> prefix = file->read(0, structure::kGeometryPrefix);
  const auto g = structure::FindGeometry(prefix, file->size());
  ASSERT_TRUE(g.has_value());
  const auto blocks = structure::SampleBlocks(*file, *g);
  // Both limits have to be reached exactly. The 100000 records come to 2.4 million bytes, and a
  // sample that followed the size of the table would fail here.
  EXPECT_EQ(blocks.size(), structure::kSampledBlocks);
  const structure::RecordSet records = structure::SampleRecords(blocks, g->blockSize, 24);
  EXPECT_EQ(records.count(), structure::kSampledRecords);
}

TEST(StructureInference, ReadsEveryKindOfFieldFromTheValues) {
  TempDir dir;
  const TableFixture t = EveryKind();
  const Inference inf = structure::InferStructure(WriteDamaged(dir, t, Zeroed(t.bytes(), 0, HeaderSizeOf(t))));
  ASSERT_TRUE(inf.structure.has_value()) << Lines(inf);
  EXPECT_EQ(Letters(*inf.structure), "I4 A16 D4 T4 N8 L1 S2 @8 #2 ");
  EXPECT_EQ(inf.headerSize, HeaderSizeOf(t));
  EXPECT_EQ(inf.structure->blockKb, 2);
  EXPECT_FALSE(inf.namesRecovered);
  EXPECT_TRUE(inf.doubts.empty()) << Lines(inf);
  // Whole numbers may be autoincrements, numbers money: said, not guessed.
  EXPECT_TRUE(Mentions(inf.choices, "поле 1: целое (I)")) << Lines(inf);
  // Messages count fields from 1 and give the type letter in brackets. This one says that field 5,
  // Price, was read as a number (N); the same eight bytes could be money, so the reading is listed
  // as a choice.
  EXPECT_TRUE(Mentions(inf.choices, "поле 5: число (N)")) << Lines(inf);
}

TEST(StructureInference, TextPaddingWithoutAFieldCountIsADoubt) {
  TempDir dir;
  // The longest word is 15 characters, so the second half of this 30-character field is zero in
  // each record. Values alone cannot tell whether those bytes are padding or a further field that
  // is always empty, hence the doubt about field 2.
  TableFixture t({{kI, 4, "Id"}, {kA, 30, "Name"}, {kD, 4, "Born"}});
  std::vector<std::string> records;
  for (int i = 0; i < 40; ++i) records.push_back(t.record({std::int64_t{i + 1}, kWords[i % 15], Day(1990, 1, 1 + i % 28)}));
  t.addRecords(records);
  const Inference inf = structure::InferStructure(WriteDamaged(dir, t, Zeroed(t.bytes(), 0, HeaderSizeOf(t))));
  ASSERT_TRUE(inf.structure.has_value()) << Lines(inf);
  EXPECT_EQ(Letters(*inf.structure), "I4 A30 D4 ");
  EXPECT_TRUE(Mentions(inf.doubts, "поле 2 (текст, 30 символов)")) << Lines(inf);
}

TEST(StructureInference, TakesFieldCountAndNamesFromTheHeaderTail) {
  // Clearing 300 bytes must end before the field names begin. The version 12 header keeps a longer
  // table name ahead of them, so three fields are enough; with the short name of version 11 it
  // takes more fields, whose descriptions push the names back. The next test has ten fields at
  // version 11, and there the names begin inside the damage.
  struct Case {
    std::uint8_t version;
    std::size_t fields;
  } cases[] = {{12, 3}, {11, 18}};
  for (const Case& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version));
    std::vector<testing::FixtureField> fields = {{kI, 4, "Id"}, {kA, 30, "Name"}};
    for (std::size_t i = 2; i < c.fields; ++i) fields.push_back({kD, 4, "Day" + std::to_string(i)});
    TableFixture t(fields);
    t.version = c.version;
    t.blockKb = 4;
    std::vector<std::string> records;
    for (int i = 0; i < 50; ++i) {
      std::vector<FieldValue> v;
      v.emplace_back(std::int64_t{i + 1});
      v.emplace_back(std::string(kWords[i % 15]));
      for (std::size_t k = 2; k < c.fields; ++k) v.emplace_back(Day(2000, 1 + static_cast<int>(k) % 12, 1 + i % 28));
      records.push_back(t.record(v));
    }
    t.addRecords(records);
    TempDir dir;
    const Inference inf = structure::InferStructure(WriteDamaged(dir, t, Zeroed(t.bytes(), 0, 300)));
    ASSERT_TRUE(inf.structure.has_value()) << Lines(inf);
    EXPECT_TRUE(inf.namesRecovered);
    ASSERT_EQ(inf.structure->fields.size(), c.fields);
    EXPECT_EQ(inf.structure->fields[1].name, "Name");
    EXPECT_EQ(inf.structure->fields[1].size, 30);
    EXPECT_EQ(inf.structure->version, c.version == 12 ? 12 : 11);
    // The sort order stands near the end of the header, behind the cleared bytes, so it is read
    // from the file and not inferred.
    EXPECT_EQ(inf.structure->sortOrderID, "DBWINUS0");
    // The count settles the text field's width: no doubt.
    EXPECT_TRUE(inf.doubts.empty()) << Lines(inf);
  }
}

// A 5.x table whose field names begin before the damage's end: the count
// comes from the field numbers, the names that survive whole name the last
// fields, the others stay unnamed, and where the names lie tells the short
// table name of 4.x/5.x. Noise in place of the zeros never forges a name.
TEST(StructureInference, TakesTheLastNamesThatSurviveTheDamage) {
  std::vector<testing::FixtureField> fields = {{kI, 4, "Id"}, {kA, 30, "Name"}};
  // These names are Day2xx to Day9xx, each six characters and a closing zero. Their even length
  // places the end of the damage at a known point within the list.
  for (int i = 2; i < 10; ++i) fields.push_back({kD, 4, "Day" + std::to_string(i) + "xx"});
  TableFixture t(fields);
  t.version = 11;
  std::vector<std::string> records;
  for (int i = 0; i < 50; ++i) {
    std::vector<FieldValue> v;
    v.emplace_back(std::int64_t{i + 1});
    v.emplace_back(std::string(kWords[i % 15]));
    for (int k = 2; k < 10; ++k) v.emplace_back(Day(2000, 1 + k, 1 + i % 28));
    records.push_back(t.record(v));
  }
  t.addRecords(records);
  std::mt19937 noise(7);
  std::string noisy = t.bytes();
  // Only the first 300 bytes differ between the two damaged copies; the surviving tail is the
  // same, so a different number of names can only come from what stands before it.
  for (std::size_t i = 0; i < 300; ++i) noisy[i] = static_cast<char>(noise() & 0xFF);
  // Zeroed, the names from the 7th on survive whole (the 6th lost its first
  // byte); in noise, the 7th cannot be told from noise before it.
  const struct {
    std::string bytes;
    std::size_t named;
  } damages[] = {{Zeroed(t.bytes(), 0, 300), 3}, {noisy, 2}};
  for (const auto& [damaged, expectNamed] : damages) {
    TempDir dir;
    const Inference inf = structure::InferStructure(WriteDamaged(dir, t, damaged));
    ASSERT_TRUE(inf.structure.has_value()) << Lines(inf);
    ASSERT_EQ(inf.structure->fields.size(), fields.size());
    // False as long as some field is unnamed, even though the last fields do carry their names.
    // Code that needs the full list must look at this flag and not at a single name.
    EXPECT_FALSE(inf.namesRecovered);
    EXPECT_EQ(inf.structure->version, 11);
    std::size_t named = 0;
    // Names are compared position by position, so a right name given to the wrong field fails as
    // well. Unnamed fields are passed over here and checked through the count after the loop.
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const std::string& name = inf.structure->fields[i].name;
      if (name.empty()) continue;
      ++named;
      EXPECT_EQ(name, fields[i].name) << "field " << i + 1;
    }
    EXPECT_EQ(named, expectNamed);
    EXPECT_TRUE(inf.structure->fields[0].name.empty());
  }
}

// A keyed table with a .PX whose leaves name its blocks.
void WriteIndex(const TableFixture& t, const std::string& path) {
  std::vector<fmt::IndexEntry> leaves;
  std::size_t keySize = 0;
  for (std::size_t i = 0; i < t.keyFields; ++i) keySize += fmt::FieldWidth(*fmt::FieldTypeFromCode(t.fields[i].type), t.fields[i].size);
  for (std::size_t b = 0; b < t.blocks.size(); ++b) {
    // The leaf takes its key from the first bytes of the block's first record, so each block must
    // hold at least one record and the key fields must come first. Block numbers start at 1 and
    // follow the order of t.blocks. For PricedTable the key is the 8 bytes of the price.
    const std::string& first = t.blocks[b].records.front();
    leaves.push_back({std::vector<std::uint8_t>(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(keySize)),
                      static_cast<std::uint16_t>(b + 1), static_cast<std::uint32_t>(t.blocks[b].records.size())});
  }
  const std::string header = t.primaryIndex();
  const auto px = fmt::BuildPrimaryIndex(fmt::Bytes(reinterpret_cast<const std::uint8_t*>(header.data()), header.size()),
                                         keySize, leaves);
  testing::WriteFileBytes(fmt::CompanionPath(path, fmt::kPrimaryIndexExtension), std::string(px.begin(), px.end()));
}

TableFixture PricedTable() {
  TableFixture t({{kMoney, 8, "Price"}, {kA, 12, "Item"}, {kI, 4, "Count"}});
  t.keyFields = 1;
  t.blockKb = 1;
  std::vector<std::string> records;
  // Prices rise from 1.5 to 180 without repeats, as a primary key needs. At 8 + 12 + 4 = 24 bytes
  // a record, the 120 records fill 2880 bytes and so need several 1 KB blocks, which gives the
  // index more than one key to be matched by.
  for (int i = 0; i < 120; ++i) records.push_back(t.record({1.5 * (i + 1), kWords[i % 15], std::int64_t{i % 7}}));
  t.addRecords(records);
  return t;
}

TEST(StructureInference, TakesTheKeyFromAPrimaryIndexThatNamesTheBlocks) {
  TempDir dir;
  const TableFixture t = PricedTable();
  const std::string path = WriteDamaged(dir, t, Zeroed(t.bytes(), 0, HeaderSizeOf(t)));
  WriteIndex(t, path);
  const Inference inf = structure::InferStructure(path);
  ASSERT_TRUE(inf.structure.has_value()) << Lines(inf);
  EXPECT_EQ(inf.structure->keyFields, 1);
  // Money and plain numbers hold the same kind of value, so the records alone would give N. Once
  // the index has matched the blocks, its word on the type is final and the choices on field 1 and
  // on the key disappear.
  EXPECT_EQ(inf.structure->fields[0].type, fmt::FieldType::kMoney);  // the index says $, not N
  EXPECT_FALSE(Mentions(inf.choices, "поле 1:")) << Lines(inf);
  EXPECT_FALSE(Mentions(inf.choices, "ключевая")) << Lines(inf);
}

TEST(StructureInference, IgnoresAPrimaryIndexOfAnotherTable) {
  TempDir dir;
  const TableFixture t = PricedTable();
  TableFixture other = PricedTable();
  // Byte 3 lies within the 8-byte price, and XOR with a nonzero value is certain to change it. The
  // foreign index thus agrees in block count, record counts and key size and differs only in the
  // keys, so accepting it on shape alone would fail this test.
  for (auto& b : other.blocks) b.records.front()[3] ^= 0x55;  // other first keys
  const std::string path = WriteDamaged(dir, t, Zeroed(t.bytes(), 0, HeaderSizeOf(t)));
  WriteIndex(other, path);
  const Inference inf = structure::InferStructure(path);
  ASSERT_TRUE(inf.structure.has_value()) << Lines(inf);
  EXPECT_EQ(inf.structure->keyFields, 0);
  EXPECT_TRUE(Mentions(inf.choices, "ключевая ли таблица")) << Lines(inf);
  EXPECT_TRUE(Mentions(inf.choices, "поле 1: число (N)")) << Lines(inf);
}

// A .VAL whose footer lists the fields.
std::string ValidityFile(const TableFixture& t) {
  // The head is 0x20 bytes and stores at 0x09 where the footer starts, which is directly behind
  // it. The footer holds the field count, the numbers from 1, pairs of type and size, the table
  // name padded to a fixed width, and the field names. With four fields the table name starts 6 +
  // 8 + 8 = 22 bytes into the footer.
  std::string val(0x20, '\0');
  val[1] = static_cast<char>(t.version);
  testing::PutLe32(val, 0x09, 0x20);
  std::string footer(6, '\0');
  testing::PutLe16(footer, 0, static_cast<std::uint16_t>(t.fields.size()));
  for (std::size_t i = 0; i < t.fields.size(); ++i) {
    footer += std::string(2, '\0');
    testing::PutLe16(footer, footer.size() - 2, static_cast<std::uint16_t>(i + 1));
  }
  for (const auto& f : t.fields) footer += std::string{static_cast<char>(f.type), static_cast<char>(f.size)};
  std::string name = t.tableName;
  name.resize(t.version >= 12 ? 261 : 79, '\0');
  footer += name;
  for (const auto& f : t.fields) footer += f.name + std::string(1, '\0');
  return val + footer;
}

TEST(StructureInference, TakesTheFieldListFromTheValidityFile) {
  TempDir dir;
  TableFixture t({{kAuto, 4, "No"}, {kA, 30, "Name"}, {kMoney, 8, "Sum"}, {kN, 8, "Unused"}});
  std::vector<std::string> records;
  // Three values are given for four fields, so Unused has no value in any record. Without the list
  // in the .VAL such a field would be open to question, as would the width of Name, whose words
  // fill at most half of it.
  for (int i = 0; i < 30; ++i) records.push_back(t.record({std::int64_t{i + 1}, kWords[i % 15], 2.5 * i}));
  t.addRecords(records);
  const std::string path = WriteDamaged(dir, t, Zeroed(t.bytes(), 0, HeaderSizeOf(t)));
  testing::WriteFileBytes(fmt::CompanionPath(path, fmt::kValidityExtension), ValidityFile(t));
  const Inference inf = structure::InferStructure(path);
  ASSERT_TRUE(inf.structure.has_value()) << Lines(inf);
  // The empty last field, the autoincrement and the money come from the .VAL.
  EXPECT_EQ(Letters(*inf.structure), "+4 A30 $8 N8 ");
  EXPECT_TRUE(inf.namesRecovered);
  EXPECT_EQ(inf.structure->fields[2].name, "Sum");
  EXPECT_TRUE(inf.doubts.empty()) << Lines(inf);
}

TEST(StructureInference, TellsMemosAndGraphicsByTheBlobFile) {
  TempDir dir;
  TableFixture t({{kI, 4, "Id"}, {kM, 20, "Note"}, {kG, 10, "Photo"}});
  std::vector<std::string> records;
  for (int i = 0; i < 12; ++i) {
    std::string note = std::string("Note number ") + kWords[i % 15];
    if (i % 2 == 0) note += " with a longer text that goes to the blob file";
    // The length is given because the bytes contain zeros, at which a plain string literal would
    // end. The picture's first 8 bytes are these four and the size of the image that follows, 3002
    // for the first record.
    std::string picture = std::string("\x01\x00\x00\x01", 4);
    const std::string image = "BM" + std::string(3000 + 17 * static_cast<std::size_t>(i), 'x');
    picture += std::string(4, '\0');
    testing::PutLe32(picture, 4, static_cast<std::uint32_t>(image.size()));
    picture += image;
    records.push_back(t.record({std::int64_t{i + 1}, Blob{note}, Blob{picture}}));
  }
  t.addRecords(records);
  const Inference inf = structure::InferStructure(WriteDamaged(dir, t, Zeroed(t.bytes(), 0, HeaderSizeOf(t))));
  ASSERT_TRUE(inf.structure.has_value()) << Lines(inf);
  EXPECT_EQ(Letters(*inf.structure), "I4 M20 G10 ");
}

TEST(StructureInference, RecordSizeFromAnEmptyBlock) {
  TempDir dir;
  TableFixture t({{kI, 4, "Id"}, {kN, 8, "Sum"}});
  t.addRecords({t.record({std::int64_t{1}, 10.0}), t.record({std::int64_t{2}, 20.5})});
  // In a block of n records addDataSize is (n - 1) times the record size. The first block's 12
  // fits two records of 12 bytes but also three of 6; the empty block's -12 names the size
  // outright.
  t.blocks.push_back({});  // a free block: addDataSize = -recordSize
  // The two blocks are unlinked from each other, so the empty one is outside the table's chain and
  // is found only by its place in the file.
  t.blocks[0].next = 0;
  t.blocks[1].prev = 0;
  const Inference inf = structure::InferStructure(WriteDamaged(dir, t, Zeroed(t.bytes(), 0, HeaderSizeOf(t))));
  ASSERT_TRUE(inf.structure.has_value()) << Lines(inf);
  EXPECT_EQ(Letters(*inf.structure), "I4 N8 ");
}

// One table that must be refused. The text in says is looked for in each line of undetermined, so
// it should be a phrase that belongs to this reason alone.
struct Refusal {
  const char* name;
  std::function<std::string(const TempDir&)> make;  // writes the table, returns its path
  const char* says;                                  // part of the first reason
};

TEST(StructureInference, RefusesWithAReason) {
  const Refusal refusals[] = {
      {"no table at all",
       [](const TempDir& d) {
         std::mt19937 noise(3);
         std::string bytes(50000, '\0');
         for (auto& b : bytes) b = static_cast<char>(noise());
         testing::WriteFileBytes(d.file("t.db"), bytes);
         return d.file("t.db");
       },
       "не найдено блоков данных"},
      {"a file of one block",
       [](const TempDir& d) {
         TableFixture t = testing::PatternTable(30);
         // The block is cut out without its header, so there is no second block to confirm where
         // blocks begin or how long they are.
         testing::WriteFileBytes(d.file("t.db"), t.bytes().substr(HeaderSizeOf(t), t.blockSize()));
         return d.file("t.db");
       },
       "слишком короток"},
      {"a table with no records",
       [](const TempDir& d) {
         TableFixture t = testing::PatternTable(0);
         // This table is written undamaged. A readable header does not help: with no records there
         // are no values to infer the fields from.
         return t.write(d.file("t.db"));
       },
       "нет записей"},
      {"a table whose blocks hold no records",
       [](const TempDir& d) {
         TableFixture t = testing::PatternTable(0);
         t.blocks.resize(3);
         const std::string bytes = t.bytes();
         testing::WriteFileBytes(d.file("t.db"), Zeroed(bytes, 0, HeaderSizeOf(t)));
         return d.file("t.db");
       },
       "нет записей"},
      {"an encrypted table",
       [](const TempDir& d) {
         TableFixture t = testing::PatternTable(50);
         // The header is kept here, since the nonzero value that marks encryption is in it. The
         // comma makes the lambda write the patched image first and then return the path.
         return t.image().setLe32(fmt::at::kEncryption2, 0x12345678).write(d.file("t.db")), d.file("t.db");
       },
       "зашифрована"},
      {"one record",
       [](const TempDir& d) {
         TableFixture t({{kI, 4, "Id"}, {kA, 10, "Name"}});
         // With a single record addDataSize is (1 - 1) times the size, which is 0 for any size, so
         // nothing in the block gives the 14 bytes away.
         t.addRecords({t.record({std::int64_t{1}, "one"})});
         testing::WriteFileBytes(d.file("t.db"), Zeroed(t.bytes(), 0, HeaderSizeOf(t)));
         return d.file("t.db");
       },
       "размер записи"},
      {"two whole numbers or one, in a block of three records",
       [](const TempDir& d) {
         // Read four bytes at a time, the records are 1, 1, 2, 2, 3 and an
         // empty value: as likely a table of one field.
         TableFixture t({{kI, 4, "Id"}, {kI, 4, "Long"}});
         t.addRecords({t.record({std::int64_t{1}, std::int64_t{1}}), t.record({std::int64_t{2}, std::int64_t{2}}),
                       t.record({std::int64_t{3}, FieldValue{}})});
         testing::WriteFileBytes(d.file("t.db"), Zeroed(t.bytes(), 0, HeaderSizeOf(t)));
         return d.file("t.db");
       },
       "размер записи"},
      {"a code always full before a text",
       [](const TempDir& d) {
         // "B1406The Blob": a letter and digits, then a title; no zero byte
         // shows where the code ends.
         TableFixture t({{kI, 4, "Id"}, {kA, 5, "Film"}, {kA, 20, "Title"}});
         std::vector<std::string> records;
         for (int i = 0; i < 40; ++i) {
           // The number runs from 1000 to 2443, so the code is always five characters and leaves
           // no padding before the title.
           const std::string code = std::string(1, static_cast<char>('A' + i % 5)) + std::to_string(1000 + i * 37);
           records.push_back(t.record({std::int64_t{i + 1}, code, kWords[i % 15]}));
         }
         t.addRecords(records);
         testing::WriteFileBytes(d.file("t.db"), Zeroed(t.bytes(), 0, HeaderSizeOf(t)));
         return d.file("t.db");
       },
       "граница между"},
      {"adjacent text fields full in every record",
       [](const TempDir& d) {
         TableFixture t({{kI, 4, "Id"}, {kA, 6, "Code"}, {kA, 4, "Kind"}});
         std::vector<std::string> records;
         // The codes run from AB1000 to AB1273 and the kinds have four characters, so ten bytes
         // are full in each record and could be divided at other points too.
         for (int i = 0; i < 40; ++i)
           records.push_back(t.record({std::int64_t{i + 1}, "AB" + std::to_string(1000 + i * 7), i % 2 ? "RED1" : "BLU2"}));
         t.addRecords(records);
         testing::WriteFileBytes(d.file("t.db"), Zeroed(t.bytes(), 0, HeaderSizeOf(t)));
         return d.file("t.db");
       },
       "или"},
      {"a field empty in every record between numbers",
       [](const TempDir& d) {
         TableFixture t({{kI, 4, "Id"}, {kN, 8, "Unused"}, {kD, 4, "Day"}});
         std::vector<std::string> records;
         // The eight zero bytes between Id and Day could be one empty number or several smaller
         // empty fields, and no value ever tells which.
         for (int i = 0; i < 40; ++i) records.push_back(t.record({std::int64_t{i + 1}, FieldValue{}, Day(2001, 2, 1 + i % 27)}));
         t.addRecords(records);
         testing::WriteFileBytes(d.file("t.db"), Zeroed(t.bytes(), 0, HeaderSizeOf(t)));
         return d.file("t.db");
       },
       "пусты во всех записях"},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    TempDir dir;
    const Inference inf = structure::InferStructure(r.make(dir));
    // The streamed part is evaluated only when the check fails, that is when there is a structure,
    // so the dereference never meets an empty optional.
    EXPECT_FALSE(inf.structure.has_value()) << Letters(*inf.structure);
    ASSERT_FALSE(inf.undetermined.empty());
    EXPECT_TRUE(Mentions(inf.undetermined, r.says)) << Lines(inf);
  }
}

// The rule the inference lives by, on every real table and each damage:
// a structure it presents as fact is the original's (or flagged where it
// may differ); anything else it refuses.
TEST(StructureInferenceOnSamples, NeverPresentsAWrongStructureAsFact) {
  GOODSFIX_REQUIRE_SAMPLES();
  const std::string root = testing::SamplesDir();
  std::size_t judged = 0;
  for (const std::string& name : testing::SampleTables()) {
    const std::string table = root + "/" + name;
    for (const testing::HeaderDamage damage : testing::kHeaderDamages) {
      SCOPED_TRACE(name + ", " + testing::HeaderDamageName(damage));
      TempDir dir;
      // Set by the copying when the damage reached the data blocks as well as the header; the
      // judge needs it to weigh the result.
      bool blocksHit = false;
      std::string damaged;
      try {
        damaged = testing::CopyDamagedFamily(table, dir.path(), damage, 22, &blocksHit);
      } catch (const std::exception&) {
        continue;  // no header to damage: nothing to judge against
      }
      const Inference inf = structure::InferStructure(damaged);
      const auto j = testing::JudgeInference(inf, table, blocksHit);
      // Only a wrong structure stated as fact fails. A refusal passes, so this test says nothing
      // about how many tables can be rebuilt.
      EXPECT_NE(j.verdict, testing::InferenceVerdict::kWrong) << j.why << "\n" << Lines(inf);
      ++judged;
    }
  }
  // If each copy had thrown and been skipped, the loop would pass without a single comparison;
  // this check turns that into a failure.
  EXPECT_GT(judged, 0u);
}

}  // namespace
}  // namespace goodsfix
