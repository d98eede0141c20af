// pxtool's help as a user reads it in an 80-column console: no line wraps
// mid-word, one language throughout, and nothing about how we test.
#ifndef _WIN32  // runs pxtool through the POSIX shell

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/core/pxtool_run.h"
#include "tests/support/temp_dir.h"

namespace goodsfix {
namespace {

using testing::Pxtool;
using testing::TempDir;

TEST(PxtoolHelpTest, EveryHelpFitsAnEightyColumnConsoleInOneLanguage) {
  GOODSFIX_REQUIRE_PXTOOL();
  TempDir dir;
  for (const char* args : {"--help", "info --help", "dump --help", "exec --help", "test --help",
                           "repair --help", "check --help"}) {
    SCOPED_TRACE(args);
    const auto run = Pxtool(dir, args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    ASSERT_FALSE(run.out.empty());
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
      // A line of 80 characters would already take the console to its next
      // line; a longer one breaks wherever the edge falls.
      EXPECT_LE(line.size(), 79u) << line;
      for (const char c : line) {
        const auto u = static_cast<unsigned char>(c);
        EXPECT_TRUE(u >= 0x20 && u < 0x7F) << "not English text: " << line;
      }
      for (const char* word : {"corpus", "sample", "pxlib", "fixture"})
        EXPECT_EQ(line.find(word), std::string::npos) << line;
    }
  }
}

}  // namespace
}  // namespace goodsfix

#endif  // _WIN32
