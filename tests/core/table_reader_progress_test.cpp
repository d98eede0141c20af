// The readers' progress reports: what a front end needs to show how far a
// long read has got, and nothing when no one listens.
#include <vector>

#include <gtest/gtest.h>

#include "tables/engine/read_progress.h"
#include "tables/engine/table_reader.h"
#include "tests/support/table_fixture.h"
#include "tests/support/samples.h"
#include "tests/support/memory_source.h"

namespace goodsfix::engine {
namespace {

// Reads a table of about 3 MB with a listener installed and checks the series of reports, then
// checks that a listener taken away gets none. ListenerGuard installs a callback that copies each
// report into the test's vector, and clears it when its scope ends.
struct Report {
  std::uint64_t fileLength, bytesRead, records;
  bool finished;
};

class ListenerGuard {
 public:
  explicit ListenerGuard(std::vector<Report>& reports) {
    SetReadProgressListener([&reports](const ReadProgress& p) {
      reports.push_back({p.fileLength, p.bytesRead, p.records, p.finished});
    });
  }
  // Sets an empty listener and does not bring back an earlier one, so guards must not be nested.
  ~ListenerGuard() { SetReadProgressListener({}); }
};

// 3,000 blocks of 1 KB, 80 records each: about 3 MB.
std::string LargeTable() {
  testing::TableFixture t;
  for (int b = 0; b < 3000; ++b) {
    std::vector<int> ids;
    // Ids run on across blocks: the first block holds 1 to 80, the second 81 to 160, up to 240000.
    for (int i = 0; i < 80; ++i) ids.push_back(b * 80 + i + 1);
    t.addBlock(ids);
  }
  return t.bytes();
}

std::uint64_t ReadAll(const std::string& bytes) {
  MemorySource table = testing::InMemory(bytes);
  TableReader reader(table, nullptr);
  RecordView record;
  std::uint64_t n = 0;
  while (reader.next(&record)) ++n;
  return n;
}

TEST(ReadProgressTest, ReportsEveryMegabyteAndTheEnd) {
  const std::string bytes = LargeTable();
  std::vector<Report> reports;
  std::uint64_t records = 0;
  {
    ListenerGuard guard(reports);
    records = ReadAll(bytes);
  }
  ASSERT_EQ(records, 240000u);
  // One report for each full step of the file, plus the final one.
  ASSERT_EQ(reports.size(), bytes.size() / kReadProgressStep + 1);
  for (std::size_t i = 0; i + 1 < reports.size(); ++i) {
    EXPECT_FALSE(reports[i].finished);
    EXPECT_GE(reports[i].bytesRead, (i + 1) * kReadProgressStep);
    EXPECT_LT(reports[i].bytesRead, reports[i + 1].bytesRead);
    EXPECT_LE(reports[i].records, reports[i + 1].records);
  }
  const Report& last = reports.back();
  EXPECT_TRUE(last.finished);
  EXPECT_EQ(last.fileLength, bytes.size());
  EXPECT_EQ(last.bytesRead, bytes.size());
  EXPECT_EQ(last.records, records);
}

TEST(ReadProgressTest, ARemovedListenerHearsNothing) {
  std::vector<Report> reports;
  { ListenerGuard guard(reports); }
  // The guard's scope has closed, so this read runs with no listener.
  ReadAll(LargeTable());
  EXPECT_TRUE(reports.empty());
}

}  // namespace
}  // namespace goodsfix::engine
