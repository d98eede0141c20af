// pxlib, an independent reader, on tables our write side produced: every
// sample emptied and filled again from the original must open in pxlib
// with the original's records, and its rebuilt .PX must be accepted.
// (pxlib is not given the .MB files: Debian's build crashes on them; blob
// values are checked by our own dump in the core tests.)
#include <gtest/gtest.h>
extern "C" {
#include <paradox.h>
}

#include <filesystem>

#include "tables/engine/engine_error.h"
#include "tables/engine/table_family.h"
#include "tables/engine/table_writer.h"
#include "tests/core/writer_fixtures.h"

namespace goodsfix::testing {
namespace {

namespace fs = std::filesystem;

void RecordError(pxdoc_t*, int, const char* message, void* data) {
  static_cast<std::vector<std::string>*>(data)->push_back(message);
}

// A pxlib document on a file; its errors collected instead of printed.
class PxlibFile {
 public:
  explicit PxlibFile(const std::string& path)
      : doc_(PX_new3(RecordError, nullptr, nullptr, nullptr, &errors_)) {
    opened_ = PX_open_file(doc_, path.c_str()) == 0;
  }
  ~PxlibFile() {
    if (opened_) PX_close(doc_);
    PX_delete(doc_);
  }
  PxlibFile(const PxlibFile&) = delete;
  PxlibFile& operator=(const PxlibFile&) = delete;

  bool opened() const { return opened_; }
  pxdoc_t* doc() { return doc_; }
  const std::vector<std::string>& errors() const { return errors_; }

  std::vector<Record> records() {
    std::vector<Record> out;
    const int n = PX_get_num_records(doc_);
    Record buffer(static_cast<std::size_t>(doc_->px_head->px_recordsize));
    for (int i = 0; i < n; ++i) {
      if (PX_get_record(doc_, i, reinterpret_cast<char*>(buffer.data())) == nullptr) break;
      out.push_back(buffer);
    }
    return out;
  }

 private:
  std::vector<std::string> errors_;
  pxdoc_t* doc_;
  bool opened_ = false;
};

// Blob descriptors point at new places in the new .MB: compare the rest.
void MaskBlobPointers(const format::TableHeader& h, std::vector<Record>* records) {
  for (Record& r : *records) {
    for (const format::Field& f : h.fields) {
      if (!format::IsBlobType(f.type)) continue;
      const std::size_t at = f.offset + f.width - format::kBlobDescriptorSize;
      std::fill(r.begin() + static_cast<std::ptrdiff_t>(at), r.begin() + static_cast<std::ptrdiff_t>(at + 4), 0);
      std::fill(r.begin() + static_cast<std::ptrdiff_t>(at + 8), r.begin() + static_cast<std::ptrdiff_t>(at + 10), 0);
    }
  }
}

TEST(PxlibOnWrittenTables, ReadsTheSameRecordsAndAcceptsTheIndex) {
  GOODSFIX_REQUIRE_SAMPLES();
  PX_boot();
  int checked = 0, indexes = 0;
  for (const std::string& relative : SampleTables()) {
    SCOPED_TRACE(relative);
    const std::string original = SamplePath(relative);
    std::vector<Record> expected;
    format::TableHeader header;
    try {
      engine::TableReader reader(original);
      header = reader.header();
      expected = RawRecords(original);
    } catch (const engine::EngineError&) {
      continue;
    }
    TempDir dir;
    const std::string copy = CopyFamily(dir, relative);
    engine::EmptyTable(copy);
    {
      PxlibFile emptied(copy);
      ASSERT_TRUE(emptied.opened());
      EXPECT_EQ(PX_get_num_records(emptied.doc()), 0);
    }
    const engine::AppendReport report = engine::AppendAll(copy, original);
    if (report.salvage.count(engine::SalvageReason::kStaleCopy) > 0 || report.salvage.blobsUnreadable > 0) continue;

    PxlibFile result(copy);
    ASSERT_TRUE(result.opened()) << (result.errors().empty() ? "" : result.errors()[0]);
    std::vector<Record> actual = result.records();
    EXPECT_TRUE(result.errors().empty()) << result.errors()[0];
    MaskBlobPointers(header, &expected);
    MaskBlobPointers(header, &actual);
    EXPECT_EQ(actual, expected);
    ++checked;

    const std::string px = engine::FindFamily(copy).primaryIndex;
    if (px.empty() || expected.empty()) continue;
    PxlibFile index(px);
    ASSERT_TRUE(index.opened());
    EXPECT_EQ(PX_read_primary_index(index.doc()), 0);
    EXPECT_EQ(PX_add_primary_index(result.doc(), index.doc()), 0);
    EXPECT_TRUE(index.errors().empty()) << index.errors()[0];
    EXPECT_TRUE(result.errors().empty()) << result.errors()[0];
    ++indexes;
  }
  PX_shutdown();
  EXPECT_GT(checked, 100);
  std::cout << "pxlib read " << checked << " written tables, accepted " << indexes << " rebuilt indexes\n";
}

}  // namespace
}  // namespace goodsfix::testing
