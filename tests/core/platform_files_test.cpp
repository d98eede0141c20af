/*
 * Checks the file layer on real files in temporary folders: exclusive opens, existence and
 * identity of files, error texts, copying, listing and removing trees. Most tests write their
 * files with the support helpers, run one platform call and then read the disk again, so the
 * result is judged by its effect. Failures are expected as SystemError. A full disk is simulated
 * by a fault injector installed for one scope. Expectations that depend on the system are chosen
 * by _WIN32.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/directory.h"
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
  // Closing must release the hold at once, or the reopening below would throw.
  first.close();
  EXPECT_NO_THROW(File::Open(path, OpenMode::kRead, Sharing::kExclusive));
}

// kCreate empties an existing file, so the hold has to be tested before the truncation; otherwise
// the refused open would already have destroyed the content.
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
  // The cast matters for localised messages, whose bytes from 0x80 up are negative as signed char.
  // Above 32 rules out blanks and line ends.
  EXPECT_GT(static_cast<unsigned char>(text.back()), 32);
  EXPECT_EQ(SystemErrorText(0), "");
}

#ifndef _WIN32
TEST(PlatformFilesTest, AbsolutePathCompletesRelativeAgainstCurrentDirectory) {
  const std::string cwd = std::filesystem::current_path().string();
  // No such file is created, so completing a path must not depend on its existence.
  EXPECT_EQ(AbsolutePath("x/y.db"), cwd + "/x/y.db");
  EXPECT_EQ(AbsolutePath("/abs/y.db"), "/abs/y.db");
}
#endif

TEST(PlatformFilesTest, SameFileByBytesByInodeAndNotForDifferentFiles) {
  TempDir dir;
  // Both files have the same content, which must not make them the same file.
  WriteFileBytes(dir.file("a.db"), "1");
  WriteFileBytes(dir.file("b.db"), "1");
  EXPECT_TRUE(SameFile(dir.file("a.db"), dir.file("a.db")));
  // Another spelling of the path that leads to the same file, so comparing text is not enough.
  EXPECT_TRUE(SameFile(dir.file("a.db"), dir.file(".") + "/a.db"));
  EXPECT_FALSE(SameFile(dir.file("a.db"), dir.file("b.db")));
  EXPECT_FALSE(SameFile(dir.file("a.db"), dir.file("missing.db")));
  // Neither path exists, and equal text alone decides.
  EXPECT_TRUE(SameFile("nowhere.db", "nowhere.db"));
}

TEST(PlatformFilesTest, InjectedWriteFaultSurfacesAsSystemError) {
  TempDir dir;
  goodsfix::testing::StepFaults injector;
  // The 2 selects the second write to this path, so the first one below succeeds.
  injector.failOnce(step::kWrite, dir.file("w"), kDiskFull, 2);
  // Declared after the injector and thus destroyed before it, so the file layer is never left with
  // a dangling pointer.
  ScopedFaultInjector scope(&injector);
  File file = File::Open(dir.file("w"), OpenMode::kCreate);
  file.write("a", 1);
  // A try block instead of EXPECT_THROW, because the caught error is inspected. FAIL() returns
  // from the test and cannot land in the catch.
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
  // Longer than the source, so a copy that did not truncate the target would leave a visible tail.
  WriteFileBytes(dir.file("to"), "old and longer content");
  CopyFile(dir.file("from"), dir.file("to"));
  EXPECT_EQ(ReadFileBytes(dir.file("to")), "new content");
}

TEST(PlatformFilesTest, ListingKeepsTheNamesThatBeginWithThePrefixSortedWithTheirKinds) {
  TempDir dir;
  // "goods.MB" differs from the prefix in letter case, and "Good.db" is one letter short of it.
  for (const char* name : {"Goods.db", "goods.MB", "Goods.db.gfnew", "Other.db", "Good.db"}) {
    WriteFileBytes(dir.file(name), "x");
  }
  std::filesystem::create_directory(dir.file("Goods.dir"));
  std::vector<std::string> names;
  for (const DirectoryEntry& entry : ListDirectory(dir.path(), "Goods")) {
    names.push_back(entry.name);
    EXPECT_EQ(entry.kind, entry.name == "Goods.dir" ? DirectoryEntry::Kind::kDirectory
                                                    : DirectoryEntry::Kind::kFile);
  }
#ifdef _WIN32
  // Letter case is the file system's: any case on Windows.
  const std::vector<std::string> expected = {"Goods.db", "Goods.db.gfnew", "Goods.dir", "goods.MB"};
#else
  const std::vector<std::string> expected = {"Goods.db", "Goods.db.gfnew", "Goods.dir"};
#endif
  EXPECT_EQ(names, expected);
  // Five files and one folder: the entries "." and ".." are not listed.
  EXPECT_EQ(ListDirectory(dir.path()).size(), 6u);
  EXPECT_TRUE(ListDirectory(dir.path(), "None").empty());
  // A missing folder is an error, unlike a prefix without matches, which gives an empty list.
  EXPECT_THROW(ListDirectory(dir.file("missing")), SystemError);
}

TEST(PlatformFilesTest, RemoveTreeRemovesNestedFoldersButNotWhatALinkLeadsTo) {
  TempDir dir;
  TempDir outside;
  WriteFileBytes(outside.file("keep.db"), "keep");
  const std::string tree = dir.file("tree");
  std::filesystem::create_directories(tree + "/a/b");
  WriteFileBytes(tree + "/a/b/t.db", "x");
  WriteFileBytes(tree + "/top.db", "x");
  // With an error code the call does not throw where links may not be created, as for ordinary
  // Windows users. The test then still covers the nested folders.
  std::error_code linkError;
  std::filesystem::create_directory_symlink(outside.path(), tree + "/link", linkError);
  RemoveTree(tree);
  EXPECT_FALSE(std::filesystem::exists(tree));
  // The link itself has to go with the tree, but following it would have deleted this file.
  EXPECT_EQ(ReadFileBytes(outside.file("keep.db")), "keep");
}

}  // namespace
}  // namespace goodsfix::platform
