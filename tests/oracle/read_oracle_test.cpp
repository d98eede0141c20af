// Our reader against pxlib's dumps of every sample table: the record lines
// must be the same, except where pxlib is known to be wrong (the corpus
// README lists its faults); there our value is checked against the right one
// written out here. Blob values are compared by length, FNV-1a 64 digest of
// the whole value and first bytes.
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/record_text.h"
#include "tables/engine/engine_error.h"
#include "tables/engine/table_reader.h"
#include "tests/support/samples.h"

namespace goodsfix::engine {
namespace {

std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(line);
  std::string part;
  while (std::getline(in, part, separator)) parts.push_back(part);
  if (!line.empty() && line.back() == separator) parts.emplace_back();
  return parts;
}

std::vector<std::string> PxlibRecordLines(const std::string& table) {
  const std::string dump = table.substr(0, table.find_last_of('.')) + ".pxlib.tsv";
  std::vector<std::string> lines;
  for (const auto& line : Split(testing::ReadFileBytes(dump), '\n'))
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

std::vector<std::string> OurRecordLines(const std::string& table) {
  TableReader reader(table);
  std::vector<std::string> lines;
  RecordView record;
  while (reader.next(&record)) lines.push_back(cli::DumpRecordLine(reader, record.bytes));
  return lines;
}

// A value pxlib gets wrong, with the right one.
struct KnownFault {
  const char* table;
  std::size_t line;
  std::size_t column;
  const char* pxlib;
  const char* ours;
};

const KnownFault kKnownFaults[] = {
    // Fault 4: BCD. A 0-decimal value ends in '.'; nibbles above 9 come out
    // as ':'..'?'; we read them by their value, as the engine's arithmetic does.
    {"paradoxdriver/fields/bcd.db", 0, 1, "1.", "1"},
    {"paradoxdriver/fields/bcd.db", 1, 1, "-1.", "-1"},
    {"paradoxdriver/fields/bcd.db", 0, 2, "0.1229999999999999980;00>00000;?4:", "0.12299999999999999811014000012550"},
    {"paradoxdriver/fields/bcd.db", 1, 2, "-0.1229999999999999980;00>00000;?4:", "-0.12299999999999999811014000012550"},
    {"paradoxdriver/fields/bcd.db", 2, 2, "0.9999000000000000118:00>00000>?4:", "0.99990000000000001190014000015550"},
    // Fault 4: the engine's empty BCD value.
    {"pxlib-testdata/TypSammlung.DB", 1, 5, "-??????????????????????????.??????", "\\N"},
    // Fault 8: dates before year 1 (astronomical years: 0 is 1 BC).
    {"pxlib-testdata/TypSammlung.DB", 2, 6, "-0002-12-31", "-0001-12-31"},
    {"pxlib-testdata/TypSammlung.DB", 2, 8, "-0002-12-31 01:00:00.000", "-0001-12-31 01:00:00.000"},
};

// Fault 7: for a graphic it cannot read pxlib gives the stored length less
// the 8-byte prefix; the dump format asks for the stored length.
bool GraphicLengthFault(const std::string& pxlib, const std::string& ours) {
  static const std::regex unreadable("\\\\E\\(len=([0-9]+)\\)");
  std::smatch a, b;
  return std::regex_match(pxlib, a, unreadable) && std::regex_match(ours, b, unreadable) &&
         std::stoull(b[1]) == std::stoull(a[1]) + 8;
}

bool Excused(const std::string& table, std::size_t line, std::size_t column, const std::string& pxlib,
             const std::string& ours, const TableReader& reader) {
  for (const auto& fault : kKnownFaults) {
    if (table == fault.table && line == fault.line && column == fault.column && pxlib == fault.pxlib) {
      EXPECT_EQ(ours, fault.ours) << table << " line " << line << " column " << column;
      return true;
    }
  }
  return reader.header().fields.at(column).type == format::FieldType::kGraphic &&
         GraphicLengthFault(pxlib, ours);
}

void CompareLines(const std::string& name, const std::string& path) {
  const auto theirs = PxlibRecordLines(path);
  const auto ours = OurRecordLines(path);
  ASSERT_EQ(ours.size(), theirs.size()) << name;
  TableReader reader(path);
  for (std::size_t i = 0; i < ours.size(); ++i) {
    const auto a = Split(theirs[i], '\t');
    const auto b = Split(ours[i], '\t');
    ASSERT_EQ(a.size(), b.size()) << name << " line " << i;
    for (std::size_t c = 0; c < a.size(); ++c) {
      if (a[c] != b[c] && !Excused(name, i, c, a[c], b[c], reader))
        ADD_FAILURE() << name << " line " << i << " column " << c << ": pxlib " << a[c] << ", ours " << b[c];
    }
  }
}

bool IsEncryptedSample(const std::string& name) { return name.rfind("paradoxdriver/encrypt/", 0) == 0; }

TEST(ReadOracleTest, EverySampleGivesPxlibsRecordLines) {
  GOODSFIX_REQUIRE_SAMPLES();
  const auto tables = testing::SampleTables();
  ASSERT_GE(tables.size(), 100u);
  for (const auto& name : tables) {
    if (IsEncryptedSample(name)) continue;
    SCOPED_TRACE(name);
    CompareLines(name, testing::SamplesDir() + "/" + name);
  }
}

// pxlib decrypts the three password-protected samples without a password;
// our engine reads no encrypted table and says so.
TEST(ReadOracleTest, EncryptedSamplesAreRefusedClearly) {
  GOODSFIX_REQUIRE_SAMPLES();
  int seen = 0;
  for (const auto& name : testing::SampleTables()) {
    if (!IsEncryptedSample(name)) continue;
    ++seen;
    try {
      TableReader reader(testing::SamplesDir() + "/" + name);
      ADD_FAILURE() << name << " opened";
    } catch (const EngineError& e) {
      EXPECT_EQ(e.code(), code::kNotSufficientTableRights) << name;
    }
  }
  EXPECT_EQ(seen, 3);
}

// Every sample reads completely with no rejected block and, as pxlib found,
// the header's record count.
TEST(ReadOracleTest, SampleScansAgreeWithTheirHeaders) {
  GOODSFIX_REQUIRE_SAMPLES();
  for (const auto& name : testing::SampleTables()) {
    if (IsEncryptedSample(name)) continue;
    TableReader reader(testing::SamplesDir() + "/" + name);
    RecordView record;
    while (reader.next(&record)) {
    }
    const ScanStats& stats = reader.stats();
    EXPECT_EQ(reader.salvage().recordsRead, reader.header().numRecords) << name;
    EXPECT_EQ(stats.orphanRecords, 0u) << name;
    EXPECT_EQ(RejectedBlockCount(stats, reader.salvage()), 0u) << name;
    EXPECT_FALSE(reader.salvage().lostSomething()) << name;
    EXPECT_EQ(stats.chainEnd, "end of chain") << name;
  }
}

}  // namespace
}  // namespace goodsfix::engine
