// Keyed targets: key order, key violations, orphan records and stale
// copies, autoincrement values; and the structure check.
#include <gtest/gtest.h>

#include "tables/engine/engine_error.h"
#include "tables/engine/table_writer.h"
#include "tables/format/field_codec.h"
#include "tests/core/writer_fixtures.h"

namespace goodsfix::testing {
namespace {

// Appends small source tables to keyed targets and checks which records end up in the target, in
// what order, and what is reported or refused. The fixture's helpers turn keys into raw records,
// and WriteChainAndOrphans puts them in a file either linked in the block chain or left as
// orphans; that difference decides whether a repeated key is a violation or a stale copy. The
// tests write their files in a fresh temporary directory, call AppendAll, then read the target
// back.
class KeyedTableTest : public ::testing::Test {
 protected:
  // An order with order number `key`.
  Record Order(double key) {
    const std::string r = orders_.record({key, "c" + std::to_string(static_cast<int>(key)), key * 1.5});
    return Record(r.begin(), r.end());
  }
  std::vector<Record> Orders(std::initializer_list<double> keys) {
    std::vector<Record> out;
    for (double k : keys) out.push_back(Order(k));
    return out;
  }
  static std::vector<double> OrderKeys(const std::string& path) {
    std::vector<double> keys;
    // The order number is the key and the first field, 8 bytes at the start of the record.
    for (const Record& r : RawRecords(path)) keys.push_back(format::DecodeDouble(format::Bytes(r.data(), 8)));
    return keys;
  }
  // The table, with a .PX beside it.
  std::string OrdersTable(const std::string& name, const std::vector<Record>& chain,
                          const std::vector<Record>& orphans = {}) {
    return WriteChainAndOrphans(orders_, dir_.file(name + ".DB"), chain, orphans);
  }
  // A country record named `name`.
  Record Country(const char* name) {
    const std::string r = CountryShape().record({name, "capital"});
    return Record(r.begin(), r.end());
  }

  TempDir dir_;
  TableFixture orders_ = OrdersShape();
};

void ExpectKeyViolation(const std::string& target, const std::string& source) {
  try {
    engine::AppendAll(target, source);
    FAIL() << "no key violation";
  } catch (const engine::EngineError& e) {
    EXPECT_EQ(e.code(), engine::code::kKeyViolation);
    // The message names the target, even when the key is repeated within the source alone.
    EXPECT_EQ(std::string(e.what()), "Key violation.\r\nTable: " + target);
  }
}

TEST_F(KeyedTableTest, SourceRecordsMergeWithTheTargetsByKey) {
  const std::string target = OrdersTable("target", Orders({10, 30}));
  const std::string source = OrdersTable("source", Orders({5, 20, 40}));
  const engine::AppendReport report = engine::AppendAll(target, source);
  EXPECT_EQ(report.salvage.recordsCopied, 3u);
  EXPECT_EQ(OrderKeys(target), (std::vector<double>{5, 10, 20, 30, 40}));
  ASSERT_EQ(report.notes.size(), 1u);
  EXPECT_NE(report.notes[0].find("rebuilt"), std::string::npos);
}

TEST_F(KeyedTableTest, KeyAlreadyInTheTargetStopsAndKeepsWhatWasWritten) {
  const std::string target = OrdersTable("target", Orders({10, 20, 30}));
  const std::string source = OrdersTable("source", Orders({5, 15, 20, 25}));
  ExpectKeyViolation(target, source);
  // 5 and 15 were written before the violation; the target's own all stay.
  EXPECT_EQ(OrderKeys(target), (std::vector<double>{5, 10, 15, 20, 30}));
  engine::TableReader reader(target);
  // The header's count must match what is left after the stop: 3 + 2.
  EXPECT_EQ(reader.header().numRecords, 5u);
}

TEST_F(KeyedTableTest, KeyRepeatedInsideTheSourceChainIsAViolation) {
  const std::string target = OrdersTable("target", {});
  const std::string source = OrdersTable("source", Orders({1, 2, 2, 3}));
  ExpectKeyViolation(target, source);
  // The second 2 stops the append, so 3 is never written. As an orphan it would have been skipped
  // as a stale copy instead.
  EXPECT_EQ(OrderKeys(target), (std::vector<double>{1, 2}));
}

TEST_F(KeyedTableTest, OrphansArePlacedByKeyAndStaleCopiesSkipped) {
  const std::string target = OrdersTable("target", {});
  // Orphans: 15 and 35 are new, 20 repeats a chained key, the second 15 an orphan's.
  const std::string source =
      OrdersTable("source", Orders({10, 20, 30}), Orders({35, 20, 15, 15}));
  const engine::AppendReport report = engine::AppendAll(target, source);
  EXPECT_EQ(OrderKeys(target), (std::vector<double>{10, 15, 20, 30, 35}));
  // Three chained records plus the new 15 and 35; the two skipped orphans do not count as copied.
  EXPECT_EQ(report.salvage.recordsCopied, 5u);
  EXPECT_EQ(report.salvage.count(engine::SalvageReason::kStaleCopy), 2u);
  // The rebuilt .PX names the single block and its first key.
  const std::string px = ReadFileBytes(dir_.file("target.PX"));
  ASSERT_EQ(px.size(), 2048u + 2048u);  // header and one 2 KB index block
  EXPECT_EQ(static_cast<unsigned char>(px[0x20]), 1);  // one level
  // The index block starts after the 2048-byte header, and its first key follows a 6-byte block
  // header.
  EXPECT_EQ(px.substr(2048 + 6, 8), Bytes(Order(10)).substr(0, 8));
}

TEST_F(KeyedTableTest, WithoutAByteOrderOrphansFollowTheChain) {
  // The chain's own order is kept even where bytes would say otherwise.
  const std::string source =
      WriteChainAndOrphans(CountryShape(), dir_.file("source.db"), {Country("beta"), Country("Alpha")},
                           {Country("beta"), Country("Zeta"), Country("gamma")});
  const std::string target = WriteChainAndOrphans(CountryShape(), dir_.file("target.db"), {});
  const engine::AppendReport report = engine::AppendAll(target, source);
  EXPECT_EQ(report.salvage.count(engine::SalvageReason::kStaleCopy), 1u);
  std::vector<std::string> names;
  // Building a string from the raw pointer stops at the first zero byte, so the names must be
  // shorter than their field.
  for (const Record& r : RawRecords(target)) names.emplace_back(reinterpret_cast<const char*>(r.data()));
  // Alpha stays after beta as in the chain. The orphan beta is dropped as a repeat, and Zeta and
  // gamma follow in the order they were given, unsorted.
  EXPECT_EQ(names, (std::vector<std::string>{"beta", "Alpha", "Zeta", "gamma"}));
}

TEST_F(KeyedTableTest, UnkeyedSourceIsSortedByTheTargetsKey) {
  const std::string target = OrdersTable("target", Orders({20}));
  TableFixture unkeyed = OrdersShape();
  // Without a key the source's chain order cannot be relied on, so its records are put in order as
  // 10, 15, 30, 40 and merged with the target's 20.
  unkeyed.keyFields = 0;
  const std::string source = WriteChainAndOrphans(unkeyed, dir_.file("unkeyed.DB"), Orders({30, 10, 40, 15}));
  const engine::AppendReport report = engine::AppendAll(target, source);
  EXPECT_EQ(report.salvage.recordsCopied, 4u);
  EXPECT_EQ(OrderKeys(target), (std::vector<double>{10, 15, 20, 30, 40}));

  const std::string again = OrdersTable("again", {});
  WriteChainAndOrphans(unkeyed, source, Orders({30, 10, 30, 5}));
  ExpectKeyViolation(again, source);
  // In key order the source is 5, 10, 30, 30: three are written before the second 30 stops the
  // append.
  EXPECT_EQ(OrderKeys(again), (std::vector<double>{5, 10, 30}));
}

TEST_F(KeyedTableTest, WithoutAByteOrderAnOtherwiseCollatedSourceKeepsItsOrder) {
  TableFixture collated = CountryShape();
  collated.sortOrder = 0x11;  // another language driver's collation
  const std::string source =
      WriteChainAndOrphans(collated, dir_.file("source.db"), {Country("beta"), Country("Alpha")});
  // Kept so that the same file can be patched below into an unkeyed one.
  std::string bytes = ReadFileBytes(source);
  const std::string target = WriteChainAndOrphans(CountryShape(), dir_.file("target.db"), {});
  engine::AppendAll(target, source);
  EXPECT_EQ(RawRecords(target), RawRecords(source));

  bytes[0x04] = 2;  // unkeyed: no order to keep, none this engine could make
  bytes[0x23] = bytes[0x24] = 0;
  WriteFileBytes(source, bytes);
  // Taken after the first append, so the refusal must leave those records in place too.
  const std::string before = ReadFileBytes(target);
  try {
    engine::AppendAll(target, source);
    FAIL() << "accepted";
  } catch (const engine::EngineError& e) {
    EXPECT_EQ(e.code(), engine::code::kNotSupported);
  }
  EXPECT_EQ(ReadFileBytes(target), before);
}

TEST_F(KeyedTableTest, AutoincrementValuesAreKeptAndTheCounterRaised) {
  const std::string source = Customers().write(dir_.file("source.db"));
  const std::string copy = Customers().write(dir_.file("copy.db"));
  engine::EmptyTable(copy);
  std::string bytes = ReadFileBytes(copy);
  // The counter is four little-endian bytes from 0x49, so these two lines set it to 1.
  bytes[0x49] = 1;  // counter below every value the source holds
  bytes[0x4A] = bytes[0x4B] = bytes[0x4C] = 0;
  WriteFileBytes(copy, bytes);

  engine::AppendAll(copy, source);
  std::vector<std::int64_t> copied, original;
  for (const Record& r : RawRecords(copy)) copied.push_back(format::DecodeInteger(format::Bytes(r.data(), 4)));
  for (const Record& r : RawRecords(source)) original.push_back(format::DecodeInteger(format::Bytes(r.data(), 4)));
  EXPECT_EQ(copied, original);
  engine::TableReader reader(copy);
  // The append must raise the counter from 1 to the largest value it copied.
  EXPECT_EQ(reader.header().autoInc, static_cast<std::uint32_t>(*std::max_element(original.begin(), original.end())));
}

TEST_F(KeyedTableTest, AutoincrementCounterAboveTheValuesStays) {
  const std::string source = Customers().write(dir_.file("source.db"));
  const std::string copy = Customers().write(dir_.file("copy.db"));
  // Emptying keeps the counter and the append only ever raises it: 20 is below 44, so 44 stays.
  engine::EmptyTable(copy);
  engine::AppendAll(copy, source);
  engine::TableReader reader(copy);
  EXPECT_EQ(reader.header().autoInc, 44u);  // the table's own counter, above its largest value 20
}

TEST_F(KeyedTableTest, DifferentStructuresAreRefusedAndNothingWritten) {
  const std::string target = OrdersTable("target", Orders({1}));
  const std::string before = ReadFileBytes(target);
  try {
    engine::AppendAll(target, Customers().write(dir_.file("customers.db")));
    FAIL() << "accepted";
  } catch (const engine::EngineError& e) {
    EXPECT_EQ(e.code(), engine::code::kIncompatibleRecordStructures);
    EXPECT_EQ(std::string(e.what()), "Incompatible record structures.\r\nTable: " + target);
  }
  // The refusal must come before any write, so the target is compared byte for byte, header
  // included.
  EXPECT_EQ(ReadFileBytes(target), before);
}

}  // namespace
}  // namespace goodsfix::testing
