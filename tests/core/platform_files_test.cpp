#include <gtest/gtest.h>

#include <filesystem>

#include "platform/faults.h"
#include "platform/files.h"
#include "tests/support/samples.h"
#include "tests/support/step_faults.h"
#include "tests/support/temp_dir.h"

#include "tests/support/system_errors.h"

namespace goodsfix::platform {
namespace {

using goodsfix::testing::kDiskFull;
using goodsfix::testing::kNoSuchFile;

using goodsfix::testing::ReadFileBytes;
using goodsfix::testing::TempDir;
using goodsfix::testing::WriteFileBytes;

TEST(PlatformFilesTest, ExclusiveOpenRefusesASecondHolderInThisProcess) {
  TempDir dir;
  const std::string path = dir.file("t.db");
  WriteFileBytes(path, "abc");
  File first = File::Open(path, OpenMode::kRead, Sharing::kExclusive);
  EXPECT_THROW(File::Open(path, OpenMode::kRead, Sharing::kExclusive), SystemError);
  first.close();
  EXPECT_NO_THROW(File::Open(path, OpenMode::kRead, Sharing::kExclusive));
}

TEST(PlatformFilesTest, CreateOfAHeldFileDoesNotTruncateIt) {
  TempDir dir;
  const std::string path = dir.file("t.db");
  WriteFileBytes(path, "keep me");
  File holder = File::Open(path, OpenMode::kRead, Sharing::kExclusive);
  EXPECT_THROW(File::Open(path, OpenMode::kCreate, Sharing::kExclusive), SystemError);
  holder.close();  // Windows lets nobody read a file held without sharing
  EXPECT_EQ(ReadFileBytes(path), "keep me");
}

TEST(PlatformFilesTest, FileExistsExcludesDirectoriesAndEmptyPath) {
  TempDir dir;
  WriteFileBytes(dir.file("f"), "");
  EXPECT_TRUE(FileExists(dir.file("f")));
  EXPECT_FALSE(FileExists(dir.path()));
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists(dir.file("missing")));
}

TEST(PlatformFilesTest, SystemErrorTextIsTrimmedOfFullStopsAndBlanks) {
  const std::string text = SystemErrorText(kNoSuchFile);
  ASSERT_FALSE(text.empty());
  EXPECT_NE(text.back(), '.');
  EXPECT_GT(static_cast<unsigned char>(text.back()), 32);
  EXPECT_EQ(SystemErrorText(0), "");
}

#ifndef _WIN32
TEST(PlatformFilesTest, AbsolutePathCompletesRelativeAgainstCurrentDirectory) {
  const std::string cwd = std::filesystem::current_path().string();
  EXPECT_EQ(AbsolutePath("x/y.db"), cwd + "/x/y.db");
  EXPECT_EQ(AbsolutePath("/abs/y.db"), "/abs/y.db");
}
#endif

TEST(PlatformFilesTest, SameFileByBytesByInodeAndNotForDifferentFiles) {
  TempDir dir;
  WriteFileBytes(dir.file("a.db"), "1");
  WriteFileBytes(dir.file("b.db"), "1");
  EXPECT_TRUE(SameFile(dir.file("a.db"), dir.file("a.db")));
  EXPECT_TRUE(SameFile(dir.file("a.db"), dir.file(".") + "/a.db"));
  EXPECT_FALSE(SameFile(dir.file("a.db"), dir.file("b.db")));
  EXPECT_FALSE(SameFile(dir.file("a.db"), dir.file("missing.db")));
  EXPECT_TRUE(SameFile("nowhere.db", "nowhere.db"));
}

TEST(PlatformFilesTest, InjectedWriteFaultSurfacesAsSystemError) {
  TempDir dir;
  goodsfix::testing::StepFaults injector;
  injector.failOnce(step::kWrite, dir.file("w"), kDiskFull, 2);
  ScopedFaultInjector scope(&injector);
  File file = File::Open(dir.file("w"), OpenMode::kCreate);
  file.write("a", 1);
  try {
    file.write("b", 1);
    FAIL() << "second write should fail";
  } catch (const SystemError& e) {
    EXPECT_TRUE(e.diskFull());
  }
}

TEST(PlatformFilesTest, CopyFileOverwritesTarget) {
  TempDir dir;
  WriteFileBytes(dir.file("from"), "new content");
  WriteFileBytes(dir.file("to"), "old and longer content");
  CopyFile(dir.file("from"), dir.file("to"));
  EXPECT_EQ(ReadFileBytes(dir.file("to")), "new content");
}

}  // namespace
}  // namespace goodsfix::platform
