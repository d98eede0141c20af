// Our profile layer against the real thing: the same sequence of reads and
// writes, run here and in a Windows program under Wine through the system's
// private-profile functions, must leave the same file (line breaks aside)
// and read the same values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"
#include "tests/wine/profile_sequence.h"

namespace goodsfix::testing {
namespace {

std::string WithoutCarriageReturns(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

// The Windows name Wine gives a host path: drive Z: is the root folder.
std::string WinePath(const std::string& path) {
  std::string result = "Z:" + path;
  std::replace(result.begin(), result.end(), '/', '\\');
  return result;
}

std::string Quoted(const std::string& text) { return "'" + text + "'"; }

TEST(ProfileWineTest, OurProfileFilesMatchThoseOfTheSystemsFunctions) {
  namespace fs = std::filesystem;
  if (!fs::exists(GOODSFIX_WINE_LOADER)) {
    GTEST_SKIP() << "Wine is not installed (" << GOODSFIX_WINE_LOADER
                 << " missing): nothing to compare with";
  }
  const std::string replay = GOODSFIX_PROFILE_REPLAY;
  if (replay.empty() || !fs::exists(replay)) {
    GTEST_SKIP() << "profile_replay.exe was not built (no MinGW-w64 compiler found)";
  }
  TempDir dir;
  const std::string ours = dir.file("ours.ini");
  const std::string theirs = dir.file("wine.ini");
  const std::string ours_transcript = RunProfileSequence(ours);

  const std::string out = dir.file("out.txt");
  const std::string err = dir.file("err.txt");
  const std::string command = Quoted(GOODSFIX_WINE_RUNNER) + " " + Quoted(replay) + " " +
                              Quoted(WinePath(theirs)) + " >" + Quoted(out) + " 2>" + Quoted(err);
  const int status = std::system(command.c_str());
  ASSERT_EQ(status, 0) << command << "\n" << ReadFileBytes(err);

  const std::string wine_file = ReadFileBytes(theirs);
  EXPECT_NE(wine_file.find("\r\n"), std::string::npos) << "the system writes CR LF";
  EXPECT_EQ(WithoutCarriageReturns(ReadFileBytes(ours)), WithoutCarriageReturns(wine_file));
  EXPECT_EQ(ours_transcript, WithoutCarriageReturns(ReadFileBytes(out)));
}

}  // namespace
}  // namespace goodsfix::testing
