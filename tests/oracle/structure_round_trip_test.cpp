// The structure as text, end to end through pxtool: `info --structure` of
// every sample, then `repair --structure` of that sample with its whole
// header zeroed, gives back the sample's records, as pxlib reads them from
// the original (blob values, which pxlib is not given, through our dump).
#ifndef _WIN32  // runs pxtool through the POSIX shell

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tables/format/header.h"
#include "tests/core/pxtool_run.h"
#include "tests/core/writer_fixtures.h"
#include "tests/oracle/pxlib_file.h"

namespace goodsfix::testing {
namespace {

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

TEST(StructureRoundTrip, InfoStructureThenRepairStructureGivesEverySamplesRecords) {
  GOODSFIX_REQUIRE_SAMPLES();
  GOODSFIX_REQUIRE_PXTOOL();
  PX_boot();
  int repaired = 0;
  for (const std::string& relative : SampleTables()) {
    if (relative.rfind("paradoxdriver/encrypt/", 0) == 0) continue;  // refused: tested in the core
    SCOPED_TRACE(relative);
    const std::string original = SamplePath(relative);
    const engine::TableReader reader(original);
    if (reader.header().numRecords == 0) continue;  // refused: nothing to repair
    TempDir dir;
    const std::string damaged = CopyFamily(dir, relative);
    std::string bytes = ReadFileBytes(damaged);
    std::fill(bytes.begin(), bytes.begin() + reader.header().headerSize, '\0');
    WriteFileBytes(damaged, bytes);

    const ToolRun info = Pxtool(dir, "info --structure " + ShellQuote(original));
    ASSERT_EQ(info.status, 0) << info.err;
    WriteFileBytes(dir.file("structure.txt"), info.out);
    const std::string result = dir.file("result.db");
    const ToolRun repair = Pxtool(dir, "repair --structure " + ShellQuote(dir.file("structure.txt")) + " " +
                                           ShellQuote(damaged) + " " + ShellQuote(result));
    ASSERT_EQ(repair.status, 0) << repair.err;
    EXPECT_NE(repair.out.find("Структура таблицы взята из файла"), std::string::npos) << repair.out;
    // A table whose .MB is missing (MEMBRE.DB) keeps only the leaders of
    // its long blob values, as every repair does, and says so.
    if (repair.out.find("Memo/Graphic") != std::string::npos) continue;

    PxlibFile theirs(original);
    PxlibFile ours(result);
    ASSERT_TRUE(theirs.opened());
    ASSERT_TRUE(ours.opened());
    std::vector<Record> expected = theirs.records(), actual = ours.records();
    MaskBlobPointers(reader.header(), &expected);
    MaskBlobPointers(reader.header(), &actual);
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(DumpLines(result), DumpLines(original));
    ++repaired;
  }
  PX_shutdown();
  std::cout << "repaired " << repaired << " samples from their structure's text\n";
}

}  // namespace
}  // namespace goodsfix::testing

#endif  // _WIN32
