// A grafted header: the first 300 bytes of another table of the same
// structure over a table's blocks. Its counters describe the donor, not the
// blocks beneath, and the reader must still give every record.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tables/engine/table_reader.h"
#include "tables/format/header.h"
#include "tests/support/memory_source.h"
#include "tests/support/table_fixture.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace goodsfix::engine {
namespace {

using testing::PutLe16;
using testing::PutLe32;

std::vector<std::string> Records(TableReader& reader) {
  std::vector<std::string> records;
  RecordView record;
  while (reader.next(&record)) records.emplace_back(record.bytes.begin(), record.bytes.end());
  return records;
}

// The table's own header with the counters of a donor holding `records`
// records in `blocks` blocks, grafted over the table.
std::string Grafted(std::string table, std::uint32_t records, std::uint16_t blocks) {
  std::string donor = table.substr(0, format::kGraftSize);
  PutLe32(donor, 0x06, records);
  PutLe16(donor, 0x0A, blocks);
  PutLe16(donor, 0x0C, blocks);
  PutLe16(donor, 0x0E, blocks ? 1 : 0);
  PutLe16(donor, 0x10, blocks);
  PutLe16(donor, 0x3A, blocks);
  PutLe16(donor, 0x4D, blocks ? blocks / 2 : 0);
  table.replace(0, donor.size(), donor);
  return table;
}

TEST(GraftedHeaderTest, EverySampleGivesAllItsRecordsUnderADonorsCounters) {
  GOODSFIX_REQUIRE_SAMPLES();
  int checked = 0;
  for (const auto& name : testing::SampleTables()) {
    if (name.rfind("paradoxdriver/encrypt/", 0) == 0) continue;
    const std::string path = testing::SamplesDir() + "/" + name;
    const std::string bytes = testing::ReadFileBytes(path);
    if (format::DecodeLe16(format::Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), 2) <
        format::kGraftSize)
      continue;  // a Paradox 3.0 header shorter than the graft
    TableReader own(path);
    const auto expected = Records(own);
    const struct {
      std::uint32_t records;
      std::uint16_t blocks;
    } donors[] = {{0, 0}, {2, 1}, {1000000, 60000}};
    for (const auto& donor : donors) {
      const std::string grafted = Grafted(bytes, donor.records, donor.blocks);
      MemorySource table = testing::InMemory(grafted, "grafted.db");
      TableReader reader(table, nullptr);
      EXPECT_EQ(Records(reader), expected) << name << " under a donor of " << donor.records << " records";
    }
    ++checked;
  }
  EXPECT_GT(checked, 100);
}

}  // namespace
}  // namespace goodsfix::engine
