// Every sample table the engine can read, emptied and filled again from the
// original: the records, the header and (for packed tables) the data area
// come back as they were.
#include <gtest/gtest.h>

#include <set>

#include "tables/engine/engine_error.h"
#include "tables/engine/table_writer.h"
#include "tests/core/writer_fixtures.h"

namespace goodsfix::testing {
namespace {

// Header bytes the write side may change: the counters and the update time.
bool IsCounterByte(std::size_t offset) {
  return (offset >= 0x06 && offset < 0x12) || offset == 0x3A || offset == 0x3B ||
         (offset >= 0x49 && offset < 0x4F) || (offset >= 0x60 && offset < 0x64);
}

// True when the data blocks are chained 1..n in order, each full but the
// last, with zero bytes behind the records: what a rebuild leaves.
bool IsPacked(const std::string& file, const format::TableHeader& h) {
  const std::size_t bs = h.blockSize();
  if (file.size() < h.headerSize || (file.size() - h.headerSize) % bs != 0) return false;
  const std::size_t n = (file.size() - h.headerSize) / bs;
  const std::size_t capacity = (bs - 6) / h.recordSize;
  for (std::size_t i = 0; i < n; ++i) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(file.data()) + h.headerSize + i * bs;
    const format::BlockHeader bh = format::DecodeBlockHeader(format::Bytes(b, bs));
    if (bh.next != (i + 1 == n ? 0 : i + 2) || bh.prev != i || bh.addDataSize < 0) return false;
    const std::size_t count = static_cast<std::size_t>(bh.addDataSize) / h.recordSize + 1;
    if (count > capacity || (i + 1 < n && count != capacity)) return false;
    for (std::size_t k = 6 + count * h.recordSize; k < bs; ++k) {
      if (b[k] != 0) return false;
    }
  }
  return true;
}

std::vector<std::string> TsvRecords(const std::string& table) {
  const std::string tsv = table.substr(0, table.rfind('.')) + ".pxlib.tsv";
  std::vector<std::string> lines;
  if (!std::filesystem::exists(tsv)) return lines;
  const std::string text = ReadFileBytes(tsv);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (!line.empty() && line[0] != '#') lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

bool HasBlobFields(const format::TableHeader& h) {
  for (const auto& f : h.fields) {
    if (format::IsBlobType(f.type)) return true;
  }
  return false;
}

// Tables of the corpus that the engine reads, that come back with a
// byte-identical data area, and whose copy reads exactly as pxlib's dump.
constexpr int kReadableTables = 139;
constexpr int kByteIdenticalTables = 77;
constexpr int kTablesAsPxlibReadsThem = 136;

TEST(TableWriterRoundTrip, EverySampleComesBackRecordForRecord) {
  GOODSFIX_REQUIRE_SAMPLES();
  int tables = 0, identicalData = 0, matchedPxlib = 0, unnamed = 0;
  for (const std::string& relative : SampleTables(&unnamed)) {
    SCOPED_TRACE(relative);
    const std::string original = SamplePath(relative);
    std::vector<std::string> expected;
    try {
      expected = DumpLines(original);
    } catch (const engine::EngineError&) {
      continue;  // not readable by the engine (encrypted): nothing to copy
    }
    ++tables;
    TempDir dir;
    const std::string copy = CopyFamily(dir, relative);
    engine::EmptyTable(copy);
    {
      engine::TableReader emptied(copy);  // closed before the table is replaced
      EXPECT_EQ(std::filesystem::file_size(copy), emptied.header().headerSize);
      EXPECT_EQ(emptied.header().numRecords, 0u);
    }

    const engine::AppendReport report = engine::AppendAll(copy, original);
    EXPECT_EQ(report.salvage.recordsCopied + report.salvage.count(engine::SalvageReason::kStaleCopy), expected.size());
    const std::vector<std::string> actual = DumpLines(copy);
    if (report.salvage.blobsUnreadable == 0) {
      EXPECT_EQ(actual, expected);
    } else {
      EXPECT_EQ(actual.size(), expected.size());  // values without their .MB
    }
    if (report.salvage.blobsUnreadable == 0 && actual == TsvRecords(original)) ++matchedPxlib;

    const std::string before = ReadFileBytes(original);
    const std::string after = ReadFileBytes(copy);
    engine::TableReader reader(original);
    const format::TableHeader& h = reader.header();
    for (std::size_t i = 0; i < h.headerSize; ++i) {
      if (!IsCounterByte(i)) {
        ASSERT_EQ(before[i], after[i]) << "header byte " << i;
      }
    }
    if (IsPacked(before, h) && !HasBlobFields(h)) {
      const bool sameData = before.compare(h.headerSize, std::string::npos, after, h.headerSize,
                                           std::string::npos) == 0;
      EXPECT_TRUE(sameData);
      EXPECT_EQ(before.substr(0, 0x60), after.substr(0, 0x60));  // counters too
      if (sameData && before.compare(0, 0x60, after, 0, 0x60) == 0) ++identicalData;
    }
  }
  std::cout << "round trip: " << tables << " tables, " << identicalData
            << " with a byte-identical data area, " << matchedPxlib << " equal to pxlib's dump\n";
  // What the corpus gives today; fewer is a regression. Of the 142 tables 3
  // are encrypted; pxlib is wrong on 2 (see the oracle test) and cannot read
  // the blobs of MEMBRE.DB, whose .MB is not in the corpus. The tables
  // Windows cannot name in its code page (three French names under 1251)
  // are readable, packed and read alike: each is missing from every figure.
  EXPECT_GE(tables, kReadableTables - unnamed);
  EXPECT_GE(identicalData, kByteIdenticalTables - unnamed);
  EXPECT_GE(matchedPxlib, kTablesAsPxlibReadsThem - unnamed);
}

}  // namespace
}  // namespace goodsfix::testing
