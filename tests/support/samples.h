// Where the tests find the corpus of real tables.
#pragma once

#include <string>
#include <vector>

namespace goodsfix::testing {

// The samples folder: $GOODSFIX_SAMPLES when set, else ../shared/samples
// beside the checkout; empty when that folder does not exist or holds no
// table.
std::string SamplesDir();

// Every table (*.db, any letter case) below the samples folder, sorted, as
// paths relative to it with "/" between folders. On Windows the names are in
// the ANSI code page, and a table whose name the code page cannot spell is
// left out; leftOut, when given, counts those.
std::vector<std::string> SampleTables(int* leftOut = nullptr);

// Reads a whole file; throws on failure. For small test files only.
std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace goodsfix::testing

// Skips the current test with a clear message when there are no samples.
#define GOODSFIX_REQUIRE_SAMPLES()                                                   \
  do {                                                                               \
    if (::goodsfix::testing::SamplesDir().empty())                                   \
      GTEST_SKIP() << "no sample tables: set GOODSFIX_SAMPLES to the corpus "        \
                      "folder or provide ../shared/samples";                         \
  } while (0)
