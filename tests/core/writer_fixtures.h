// Helpers of the write-side tests: copying a sample table with its family,
// dumping records, and small tables of our own (tests/support/table_fixture.h).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cli/record_text.h"
#include "tables/engine/table_reader.h"
#include "tests/support/samples.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_dir.h"

namespace goodsfix::testing {

using Record = std::vector<std::uint8_t>;

inline std::string SamplePath(const std::string& relative) { return SamplesDir() + "/" + relative; }

// Copies the sample table and every file with its base name into dir.
inline std::string CopyFamily(const TempDir& dir, const std::string& relative) {
  namespace fs = std::filesystem;
  const fs::path table(SamplePath(relative));
  for (const auto& entry : fs::directory_iterator(table.parent_path())) {
    if (entry.path().stem() == table.stem() && entry.path().extension() != ".tsv") {
      dir.copy(entry.path().string(), entry.path().filename().string());
    }
  }
  return dir.file(table.filename().string());
}

// Every record the engine reads, in the dump's text form.
inline std::vector<std::string> DumpLines(const std::string& path) {
  engine::TableReader reader(path);
  std::vector<std::string> lines;
  engine::RecordView view;
  while (reader.next(&view)) lines.push_back(cli::DumpRecordLine(reader, view.bytes));
  return lines;
}

inline std::vector<Record> RawRecords(const std::string& path) {
  engine::TableReader reader(path);
  std::vector<Record> records;
  engine::RecordView view;
  while (reader.next(&view)) records.emplace_back(view.bytes.begin(), view.bytes.end());
  return records;
}

inline std::string Bytes(const Record& r) { return std::string(r.begin(), r.end()); }

// Small keyed tables of the shapes the write side cares about.
// Keyed on "OrderNo" (N) under the byte-order sort order "ascii".
inline TableFixture OrdersShape() {
  TableFixture t({{0x06, 8, "OrderNo"}, {0x01, 12, "Customer"}, {0x05, 8, "Total"}});
  t.keyFields = 1;
  t.sortOrderName = "ascii";
  t.blockKb = 2;
  return t;
}

// Keyed on "Name" (A) under a linguistic sort order, whose collation this
// engine does not know.
inline TableFixture CountryShape() {
  TableFixture t({{0x01, 24, "Name"}, {0x01, 24, "Capital"}});
  t.keyFields = 1;
  t.sortOrderName = "intl850";
  t.sortOrder = 0x5D;
  t.primaryIndexFile = false;
  return t;
}

// Keyed on an autoincrement "CustNo" with a memo "Notes" (a 5-byte leader):
// four records, three memos longer than the leader (in the .MB), the
// counter above the largest value.
inline TableFixture Customers() {
  TableFixture t({{0x16, 4, "CustNo"}, {0x01, 20, "Name"}, {0x0C, 15, "Notes"}});
  t.keyFields = 1;
  t.sortOrderName = "ascii";
  t.autoInc = 44;
  t.addRecords({t.record({1, "Kiosk", Blob{"pays on Fridays"}}), t.record({2, "Depot", Blob{"ok"}}),
                t.record({5, "Market", Blob{std::string(3000, 'm')}}),
                t.record({20, "Stall", Blob{"closed in August, opens again in September"}})});
  return t;
}

// Writes t's shape at path: the chain records packed into blocks 1..n, then
// `orphans` in one more block that no chain link reaches.
inline std::string WriteChainAndOrphans(TableFixture t, const std::string& path,
                                        const std::vector<Record>& chain,
                                        const std::vector<Record>& orphans = {}) {
  t.blocks.clear();
  std::vector<std::string> records;
  for (const Record& r : chain) records.push_back(Bytes(r));
  t.addRecords(records);
  const auto chained = static_cast<std::uint16_t>(t.blocks.size());
  t.numRecords = static_cast<std::uint32_t>(chain.size());
  t.fileBlocks = t.lastBlock = chained;
  if (!orphans.empty()) {
    if (chained > 0) t.blocks.back().next = 0;
    FixtureBlock block;
    for (const Record& r : orphans) block.records.push_back(Bytes(r));
    block.next = block.prev = 0;
    t.blocks.push_back(block);
  }
  return t.write(path);
}

}  // namespace goodsfix::testing
