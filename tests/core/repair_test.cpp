// The repair's failure table, its name check and its promises: sources only
// read, the working file removed on every path, the result path untouched
// before the old result is cleared.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/faults.h"
#include "platform/files.h"
#include "tables/error.h"
#include "tables/format/header.h"
#include "tables/graft_check.h"
#include "tables/path_quote.h"
#include "tables/repair.h"
#include "tables/working_copy.h"
#include "tests/support/file_snapshot.h"
#include "tests/support/samples.h"
#include "tests/support/table_fixture.h"
#include "tests/support/system_errors.h"
#include "tests/support/temp_dir.h"

namespace goodsfix {
namespace {

using testing::FileSnapshot;
using testing::FolderListing;
using testing::PatternTable;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

const char kNotUnique[] = "Задано неуникальное имя восстановленного файла!";

// Runs the body with the current directory set to folder.
class InFolder {
 public:
  explicit InFolder(const std::string& folder) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~InFolder() { std::filesystem::current_path(old_); }

 private:
  std::filesystem::path old_;
};

// Fails opens (and deletions) of one file, from its Nth on, and writes to it.
class FileFaults : public platform::FaultInjector {
 public:
  FileFaults(std::string path, int error) : path_(std::move(path)), error_(error) {}
  FileFaults& failOpensFrom(int n) { open_from_ = n; return *this; }
  FileFaults& failWrites() { writes_ = true; return *this; }
  int beforeOpen(const std::string& path) override {
    return path == path_ && open_from_ > 0 && ++opens_ >= open_from_ ? error_ : 0;
  }
  int beforeWrite(const std::string& path, std::size_t) override {
    return path == path_ && writes_ ? error_ : 0;
  }

 private:
  std::string path_;
  int error_;
  int open_from_ = 0, opens_ = 0;
  bool writes_ = false;
};

class RepairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = PatternTable(500).bytes();
    std::string damaged = table_;
    std::fill(damaged.begin(), damaged.begin() + format::kGraftSize, '\0');
    WriteFileBytes(damaged_, damaged);
    WriteFileBytes(intact_, PatternTable().bytes());
    damaged_before_ = FileSnapshot::Of(damaged_);
    intact_before_ = FileSnapshot::Of(intact_);
  }

  // The message of the repair's error; "" when it succeeded.
  std::string RepairError(const std::string& damaged, const std::string& intact,
                          const std::string& result) {
    try {
      Repair(damaged, intact, result);
    } catch (const Error& e) {
      return e.what();
    }
    return "";
  }
  std::string RepairError() { return RepairError(damaged_, intact_, result_); }

  void ExpectSourcesUntouched() {
    EXPECT_TRUE(FileSnapshot::Of(damaged_) == damaged_before_) << "damaged file changed";
    EXPECT_TRUE(FileSnapshot::Of(intact_) == intact_before_) << "intact file changed";
  }
  void ExpectNoWorkingFile() { EXPECT_FALSE(platform::PathExists(working_)); }

  TempDir dir_;
  std::string damaged_ = dir_.file("Goods.db");
  std::string intact_ = dir_.file("Intact.db");
  std::string result_ = dir_.file("GoodsRes.db");
  std::string working_ = dir_.file("Tmp_GoodsRes.db");
  std::string table_;
  FileSnapshot damaged_before_, intact_before_;
};

TEST_F(RepairTest, ResultNamingASourceIsRefusedBeforeAnythingIsOpened) {
  const std::string other_case = dir_.file("GOODS.DB");
  // Two names of one file, as a file system that ignores letter case gives.
  std::filesystem::create_hard_link(damaged_, other_case);
  const auto listing = FolderListing(dir_.path());
  struct Case {
    const char* what;
    std::string damaged, intact, result;
  } cases[] = {
      {"result = damaged", damaged_, intact_, damaged_},
      {"result = intact", damaged_, intact_, intact_},
      {"relative result", damaged_, intact_, "Intact.db"},
      {"relative damaged", "./Goods.db", intact_, damaged_},
      {"doubled separator", damaged_, intact_, dir_.path() + "//Goods.db"},
      {"another letter case", damaged_, intact_, other_case},
      {"working copy = intact", damaged_, dir_.file("Tmp_X.db"), dir_.file("X.db")},
      {"result's blob file = damaged's", damaged_, intact_, dir_.file("Goods.XX")},
      {"result = damaged's blob file", damaged_, intact_, dir_.file("Goods.MB")},
  };
  WriteFileBytes(dir_.file("Tmp_X.db"), PatternTable().bytes());
  WriteFileBytes(dir_.file("Goods.MB"), "blobs");
  InFolder in(dir_.path());
  for (const Case& c : cases) {
    const auto before = FileSnapshot::Of(c.intact);
    EXPECT_EQ(RepairError(c.damaged, c.intact, c.result), kNotUnique) << c.what;
    EXPECT_TRUE(FileSnapshot::Of(c.intact) == before) << c.what;
  }
  std::filesystem::remove(dir_.file("Tmp_X.db"));
  std::filesystem::remove(dir_.file("Goods.MB"));
  EXPECT_EQ(FolderListing(dir_.path()), listing);
  ExpectSourcesUntouched();
}

// An empty field is a name like any other: a result as empty as the damaged
// or the intact path names the same file, and nothing is created.
TEST_F(RepairTest, EmptyNamesAreComparedLikeAnyOther) {
  const auto listing = FolderListing(dir_.path());
  InFolder in(dir_.path());
  const struct {
    const char* what;
    std::string damaged, intact;
  } cases[] = {
      {"all three empty", "", ""},
      {"damaged and result empty", "", intact_},
      {"intact and result empty", damaged_, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RepairError(c.damaged, c.intact, ""), kNotUnique) << c.what;
  }
  EXPECT_EQ(FolderListing(dir_.path()), listing);
  ExpectSourcesUntouched();
}

TEST_F(RepairTest, DamagedAndIntactAreNotComparedButCannotBothBeHeld) {
  InFolder in(dir_.path());
  EXPECT_EQ(RepairError("Goods.db", "Goods.db", result_),
            "Cannot open file \"" + damaged_ + "\". " + platform::SystemErrorText(testing::kHeldByAnother));
  // The damaged file was closed again.
  EXPECT_NO_THROW(platform::File::Open(damaged_, platform::OpenMode::kRead,
                                       platform::Sharing::kExclusive));
  ExpectNoWorkingFile();
  ExpectSourcesUntouched();
}

TEST_F(RepairTest, QuoteInAnyPathIsRefusedNamingThePath) {
  const std::string quoted = dir_.file("a\"b.db");
  const auto listing = FolderListing(dir_.path());
  for (int position = 0; position < 3; ++position) {
    std::string paths[3] = {damaged_, intact_, result_};
    paths[position] = quoted;
    const std::string message = RepairError(paths[0], paths[1], paths[2]);
    EXPECT_EQ(message, QuoteInPathMessage(quoted)) << position;
  }
  EXPECT_EQ(FolderListing(dir_.path()), listing);
}

TEST_F(RepairTest, OpenFailuresNameTheAbsolutePathAndCreateNothing) {
  const std::string no_such = platform::SystemErrorText(testing::kNoSuchFile);
  const auto listing = FolderListing(dir_.path());
  InFolder in(dir_.path());
  EXPECT_EQ(RepairError("Missing.db", intact_, result_),
            "Cannot open file \"" + dir_.file("Missing.db") + "\". " + no_such);
  EXPECT_EQ(RepairError(damaged_, "Missing.db", result_),
            "Cannot open file \"" + dir_.file("Missing.db") + "\". " + no_such);
  // An empty field names nothing, not the current folder.
  EXPECT_EQ(RepairError("", intact_, result_),
            "Cannot open file \"\". " + platform::SystemErrorText(testing::kNoSuchFolder));
  EXPECT_EQ(RepairError(damaged_, intact_, "nowhere/R.db"),
            "Cannot create file \"" + platform::AbsolutePath("nowhere/Tmp_R.db") + "\". " +
                platform::SystemErrorText(testing::kNoSuchFolder));
  EXPECT_EQ(FolderListing(dir_.path()), listing);
  ExpectSourcesUntouched();
}

TEST_F(RepairTest, WorkingFileHeldByAnotherIsNeitherEmptiedNorRemoved) {
  WriteFileBytes(working_, "someone else's");
  platform::File holder =
      platform::File::Open(working_, platform::OpenMode::kRead, platform::Sharing::kExclusive);
  EXPECT_EQ(RepairError(), "Cannot create file \"" + working_ + "\". " +
                               platform::SystemErrorText(testing::kHeldByAnother));
  holder.close();
  EXPECT_EQ(ReadFileBytes(working_), "someone else's");
}

// Failures before the result is cleared: the working file goes, an old
// result stays as it was.
TEST_F(RepairTest, FailuresBeforeTheResultStepLeaveAnOldResult) {
  WriteFileBytes(result_, "old result");
  {
    WriteFileBytes(dir_.file("short.db"), std::string(299, 'x'));
    EXPECT_EQ(RepairError(damaged_, dir_.file("short.db"), result_), "Stream read error");
    ExpectNoWorkingFile();
  }
  {
    FileFaults full_disk(working_, ENOSPC);
    platform::ScopedFaultInjector scope(&full_disk.failWrites());
    EXPECT_EQ(RepairError(), "Stream write error");
    ExpectNoWorkingFile();
  }
  {
    WriteFileBytes(dir_.file("other.db"), PatternTable(200, {{0x01, 30, "Name"}, {0x04, 4, "Count"}}).bytes());
    EXPECT_EQ(RepairError(damaged_, dir_.file("other.db"), result_), kStructureMismatch);
    ExpectNoWorkingFile();
  }
  {
    FileFaults refuse(result_, testing::kAccessDenied);
    platform::ScopedFaultInjector scope(&refuse.failOpensFrom(1));
    EXPECT_EQ(RepairError(), "ОШИБКА удаления старого файла \"" + result_ + "\": " +
                                 platform::SystemErrorText(testing::kAccessDenied));
    ExpectNoWorkingFile();
  }
  EXPECT_EQ(ReadFileBytes(result_), "old result");
  ExpectSourcesUntouched();
}

TEST_F(RepairTest, FailedCopyLeavesTheResultPathEmpty) {
  WriteFileBytes(result_, "old result");
  FileFaults full_disk(result_, ENOSPC);
  platform::ScopedFaultInjector scope(&full_disk.failWrites());
  EXPECT_EQ(RepairError(), "ОШИБКА копирования файла \"" + result_ + "\": " +
                               platform::SystemErrorText(ENOSPC));
  EXPECT_FALSE(platform::PathExists(result_));
  ExpectNoWorkingFile();
  ExpectSourcesUntouched();
}

// A result that cannot be written (an empty field, a folder) is what the
// copy's message names, not the intact table it read.
TEST_F(RepairTest, CopyFailureNamesTheResultItCouldNotWrite) {
  std::filesystem::create_directory(dir_.file("Folder.db"));
  const auto listing = FolderListing(dir_.path());
  InFolder in(dir_.path());
  for (const std::string& result : {std::string(), dir_.file("Folder.db")}) {
    const std::string message = RepairError(damaged_, intact_, result);
    const std::string named = "ОШИБКА копирования файла \"" + result + "\": ";
    EXPECT_EQ(message.rfind(named, 0), 0u) << message;
    EXPECT_GT(message.size(), named.size()) << "the system's text follows: " << message;
  }
  EXPECT_EQ(FolderListing(dir_.path()), listing);
  ExpectSourcesUntouched();
}

// The engine cannot open the fresh result: the error comes behind the
// statement's prefix, and the result stays a plain copy of the intact table.
TEST_F(RepairTest, EngineFailureComesBehindItsPrefix) {
  FileFaults refuse(result_, testing::kAccessDenied);
  platform::ScopedFaultInjector scope(&refuse.failOpensFrom(2));  // the copy's open passes
  const std::string message = RepairError();
  const std::string prefix = "ОШИБКА SQL: DELETE FROM: ";
  ASSERT_EQ(message.substr(0, prefix.size()), prefix) << message;
  EXPECT_GT(message.size(), prefix.size());
  EXPECT_EQ(ReadFileBytes(result_), ReadFileBytes(intact_));
  ExpectNoWorkingFile();
  ExpectSourcesUntouched();
}

// The engine cannot read the working copy: the error comes behind the
// INSERT prefix, and the working file is still removed.
TEST_F(RepairTest, InsertFailureComesBehindItsPrefix) {
  FileFaults refuse(working_, testing::kAccessDenied);
  // The working copy's creation and its check pass; the engine's opens fail.
  platform::ScopedFaultInjector scope(&refuse.failOpensFrom(3));
  const std::string message = RepairError();
  const std::string prefix = "ОШИБКА SQL: INSERT INTO: ";
  ASSERT_EQ(message.substr(0, prefix.size()), prefix) << message;
  EXPECT_GT(message.size(), prefix.size());
  ExpectNoWorkingFile();
  ExpectSourcesUntouched();
}

// Counts the opens of one file.
class OpenCounter : public platform::FaultInjector {
 public:
  explicit OpenCounter(std::string path) : path_(std::move(path)) {}
  int beforeOpen(const std::string& path) override {
    if (path == path_) ++opens_;
    return 0;
  }
  int opens() const { return opens_; }

 private:
  std::string path_;
  int opens_ = 0;
};

// The result does not open: the error comes behind the SELECT prefix. A
// successful run shows how often the result is opened; the last open is the
// flush after the check, so failing from the one before it fails the check.
TEST_F(RepairTest, ResultThatDoesNotOpenComesBehindItsPrefix) {
  OpenCounter counter(result_);
  {
    platform::ScopedFaultInjector scope(&counter);
    ASSERT_EQ(RepairError(), "");
  }
  std::filesystem::remove(result_);  // so the second run opens it as often
  FileFaults refuse(result_, testing::kAccessDenied);
  platform::ScopedFaultInjector scope(&refuse.failOpensFrom(counter.opens() - 1));
  const std::string message = RepairError();
  const std::string prefix = "ОШИБКА SQL: SELECT * FROM: ";
  ASSERT_EQ(message.substr(0, prefix.size()), prefix) << message;
  EXPECT_GT(message.size(), prefix.size());
  ExpectNoWorkingFile();
  ExpectSourcesUntouched();
}

// Six lines, the result path exactly as given, even a relative one; an old
// working file is overwritten and removed.
TEST_F(RepairTest, CompletionMessageNamesTheResultAsGiven) {
  WriteFileBytes(working_, "left from an earlier run");
  InFolder in(dir_.path());
  EXPECT_EQ(Repair(damaged_, intact_, "GoodsRes.db"),
            "Восстановление завершено! Создан файл:\r\n"
            "GoodsRes.db\r\n"
            "Поместите восстановленный\r\n"
            "файл в рабочий каталог под именем Goods.db!\r\n"
            "Удалите из этого каталога старые файлы Goods.px и Goods.val\r\n"
            "Они будут созданы автоматически при следующем запуске Тарвел");
  ExpectNoWorkingFile();
  ExpectSourcesUntouched();
}

// A table with blob fields: the working copy gets the damaged blob file under
// its own name, the result the intact one; both sources stay as they were.
class BlobRepairTest : public RepairTest {
 protected:
  void SetUp() override {
    const std::string table = PatternTable(300, {{0x01, 20, "Name"}, {0x0C, 30, "Memo"}}).bytes();
    std::string damaged = table;
    std::fill(damaged.begin(), damaged.begin() + format::kGraftSize, '\0');
    WriteFileBytes(damaged_, damaged);
    WriteFileBytes(intact_, table);
    WriteFileBytes(damaged_blob_, std::string(4096, 'd'));
    WriteFileBytes(intact_blob_, std::string(4096, 'i'));
    damaged_before_ = FileSnapshot::Of(damaged_);
    intact_before_ = FileSnapshot::Of(intact_);
    damaged_blob_before_ = FileSnapshot::Of(damaged_blob_);
    intact_blob_before_ = FileSnapshot::Of(intact_blob_);
  }

  void ExpectBlobSourcesUntouched() {
    EXPECT_TRUE(FileSnapshot::Of(damaged_blob_) == damaged_blob_before_);
    EXPECT_TRUE(FileSnapshot::Of(intact_blob_) == intact_blob_before_);
    EXPECT_FALSE(platform::PathExists(dir_.file("Tmp_GoodsRes.mb")));
  }

  std::string damaged_blob_ = dir_.file("Goods.mb");
  std::string intact_blob_ = dir_.file("Intact.MB");
  FileSnapshot damaged_blob_before_, intact_blob_before_;
};

TEST_F(BlobRepairTest, ResultGetsTheIntactBlobFileAndTheWorkingOneGoes) {
  WriteFileBytes(dir_.file("GoodsRes.mb"), "old blobs");
  FileFaults refuse(result_, testing::kAccessDenied);
  platform::ScopedFaultInjector scope(&refuse.failOpensFrom(2));
  EXPECT_EQ(RepairError().rfind("ОШИБКА SQL: DELETE FROM: ", 0), 0u);
  EXPECT_EQ(ReadFileBytes(dir_.file("GoodsRes.mb")), std::string(4096, 'i'));
  ExpectNoWorkingFile();
  ExpectBlobSourcesUntouched();
  ExpectSourcesUntouched();
}

TEST_F(BlobRepairTest, HeldDamagedBlobFileCannotBeOpened) {
  platform::File holder = platform::File::Open(damaged_blob_, platform::OpenMode::kRead,
                                               platform::Sharing::kExclusive);
  EXPECT_EQ(RepairError(), "Cannot open file \"" + damaged_blob_ + "\". " +
                               platform::SystemErrorText(testing::kHeldByAnother));
  EXPECT_FALSE(platform::PathExists(result_));
  ExpectNoWorkingFile();
  ExpectBlobSourcesUntouched();
}

}  // namespace
}  // namespace goodsfix
