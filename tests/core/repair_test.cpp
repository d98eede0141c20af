// The repair's failure table, its name check and its promises: sources only
// read, the working file removed on every path, the result path untouched
// before the old result is cleared.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/faults.h"
#include "platform/files.h"
#include "tables/engine/engine_error.h"
#include "tables/engine/query.h"
#include "tables/engine/table_reader.h"
#include "tables/error.h"
#include "tables/format/header.h"
#include "tables/graft_check.h"
#include "tables/held_file.h"
#include "tables/path_quote.h"
#include "tables/repair.h"
#include "tables/working_copy.h"
#include "tests/support/file_snapshot.h"
#include "tests/support/held_file.h"
#include "tests/support/repair_message.h"
#include "tests/support/samples.h"
#include "tests/support/step_faults.h"
#include "tests/support/table_fixture.h"
#include "tests/support/system_errors.h"
#include "tests/support/temp_dir.h"

namespace goodsfix {
namespace {

using testing::FileSnapshot;
using testing::FolderListing;
using testing::PatternTable;
using testing::ReadFileBytes;
using testing::RepairError;
using testing::StepFaults;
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

  // The message of the repair of damaged_ with intact_ into result_; "" when
  // it completed.
  std::string RepairTheTables() { return RepairError(damaged_, intact_, result_); }

  void ExpectSourcesUntouched() {
    EXPECT_TRUE(FileSnapshot::Of(damaged_) == damaged_before_) << "damaged file changed";
    EXPECT_TRUE(FileSnapshot::Of(intact_) == intact_before_) << "intact file changed";
  }
  void ExpectNoWorkingFile() { EXPECT_FALSE(platform::PathExists(working_)); }

  // The run fails at step on path.
  std::string RepairErrorFailingAt(std::string_view step, const std::string& path,
                                   int error = testing::kAccessDenied) {
    StepFaults faults;
    faults.fail(step, path, error);
    platform::ScopedFaultInjector scope(&faults);
    std::string message = RepairTheTables();
    EXPECT_TRUE(faults.fired()) << step << " " << path << " never reached";
    return message;
  }

  TempDir dir_;
  std::string damaged_ = dir_.file("Goods.db");
  std::string intact_ = dir_.file("Intact.db");
  std::string result_ = dir_.file("GoodsRes.db");
  std::string working_ = dir_.file("Tmp_GoodsRes.db");
  // Where the result is built until it is complete.
  std::string staging_ = dir_.file("Tmp_New_GoodsRes.db");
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

// The same file given as damaged and intact, under one name or two: the
// system's reason, then in plain words that the two are one file.
TEST_F(RepairTest, DamagedAndIntactAreNotComparedButCannotBothBeHeld) {
  std::filesystem::create_hard_link(damaged_, dir_.file("other name.db"));
  InFolder in(dir_.path());
  for (const std::string& intact : {std::string("Goods.db"), damaged_, dir_.file("other name.db")}) {
    EXPECT_EQ(RepairError("Goods.db", intact, result_),
              "Cannot open file \"" + platform::AbsolutePath(intact) + "\". " +
                  platform::SystemErrorText(testing::kHeldByAnother) +
                  "\r\nПоврежденный и НЕ поврежденный файлы — один и тот же файл. "
                  "Укажите другой НЕ поврежденный файл.")
        << intact;
  }
  std::filesystem::remove(dir_.file("other name.db"));
  // The damaged file was closed again.
  EXPECT_NO_THROW(platform::File::Open(damaged_, platform::OpenMode::kRead,
                                       platform::Sharing::kExclusive));
  ExpectNoWorkingFile();
  ExpectSourcesUntouched();
}

// A source another program holds (the host product with the table open):
// the system's reason, then what to do about it. The same file given twice
// is held by the repair itself, and gets no such advice (above).
TEST_F(RepairTest, SourcesHeldByAnotherProgramAreRefusedWithAdvice) {
  for (const std::string& held : {damaged_, intact_}) {
    for (const testing::Holder holder : testing::kHolders) {
      testing::HeldFile hold(held, holder);
      EXPECT_EQ(RepairTheTables(), "Cannot open file \"" + held + "\". " +
                                       platform::SystemErrorText(testing::kHeldByAnother) +
                                       "\r\n" + HeldFileAdvice())
          << held << " " << testing::HolderName(holder);
    }
  }
  ExpectNoWorkingFile();
  EXPECT_FALSE(platform::PathExists(result_));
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

// The longest name the repair creates is the engine's replacement of the
// staged result (or of its blob file): "Tmp_New_" + the result's name +
// ".gfnew". A name the system would refuse stops the repair before anything
// is opened, naming that file and the limit.
TEST_F(RepairTest, NamesTooLongForTheSystemAreRefusedBeforeAnythingIsTouched) {
  const std::size_t added = std::string("Tmp_New_").size() + std::string(".gfnew").size();
#ifdef _WIN32
  // The whole path counts, in its absolute form.
  const std::string limit = "259 символов";
  const std::size_t fits = 259 - platform::AbsolutePath(dir_.file("")).size() - added;
#else
  // Each name in the path counts.
  const std::string limit = "255 байт";
  const std::size_t fits = 255 - added;
#endif
  const std::string hint =
      "\r\nЭтот файл создает восстановление: укажите для восстановленного файла более короткий путь.";
  WriteFileBytes(result_, "old result");
  const auto listing = FolderListing(dir_.path());
  const struct {
    const char* what;
    std::string name;     // the result's name
    std::string longest;  // the name refused
  } cases[] = {
      {"a table", std::string(fits - 2, 'r') + ".db", "Tmp_New_" + std::string(fits - 2, 'r') + ".db.gfnew"},
      {"no extension: its blob file is longer", std::string(fits - 2, 's'),
       "Tmp_New_" + std::string(fits - 2, 's') + ".MB.gfnew"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RepairError(damaged_, intact_, dir_.file(c.name)),
              "ОШИБКА! Имя файла длиннее " + limit +
                  ", такое имя не поддерживается: " + platform::AbsolutePath(dir_.file("")) + c.longest + hint)
        << c.what;
    EXPECT_EQ(FolderListing(dir_.path()), listing) << c.what;
  }
  EXPECT_EQ(ReadFileBytes(result_), "old result");
  ExpectSourcesUntouched();

  // One character less: every name fits, and the repair completes.
  const std::string longest_result = dir_.file(std::string(fits - 3, 'r') + ".db");
  EXPECT_EQ(RepairError(damaged_, intact_, longest_result), "");
  EXPECT_TRUE(platform::FileExists(longest_result));
  EXPECT_EQ(FolderListing(dir_.path()).size(), listing.size() + 1) << "only the result was added";
}

TEST_F(RepairTest, WorkingFileHeldByAnotherIsNeitherEmptiedNorRemoved) {
  WriteFileBytes(working_, "someone else's");
  platform::File holder =
      platform::File::Open(working_, platform::OpenMode::kRead, platform::Sharing::kExclusive);
  EXPECT_EQ(RepairTheTables(), "Cannot create file \"" + working_ + "\". " +
                               platform::SystemErrorText(testing::kHeldByAnother) + "\r\n" +
                               HeldFileAdvice());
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
  EXPECT_EQ(RepairErrorFailingAt(platform::step::kWrite, working_, testing::kDiskFull),
            "Stream write error");
  ExpectNoWorkingFile();
  {
    WriteFileBytes(dir_.file("other.db"), PatternTable(200, {{0x01, 30, "Name"}, {0x04, 4, "Count"}}).bytes());
    EXPECT_EQ(RepairError(damaged_, dir_.file("other.db"), result_), kStructureMismatch);
    ExpectNoWorkingFile();
  }
  EXPECT_EQ(RepairErrorFailingAt(platform::step::kDelete, result_),
            "ОШИБКА удаления старого файла \"" + result_ + "\": " +
                platform::SystemErrorText(testing::kAccessDenied));
  ExpectNoWorkingFile();
  EXPECT_EQ(ReadFileBytes(result_), "old result");
  ExpectSourcesUntouched();
}

TEST_F(RepairTest, FailedCopyLeavesTheResultPathEmpty) {
  WriteFileBytes(result_, "old result");
  EXPECT_EQ(RepairErrorFailingAt(platform::step::kWrite, staging_, testing::kDiskFull),
            "ОШИБКА копирования файла \"" + result_ + "\": " +
                platform::SystemErrorText(testing::kDiskFull));
  EXPECT_FALSE(platform::PathExists(result_));
  EXPECT_FALSE(platform::PathExists(staging_));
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

// Each statement's failure comes behind its own prefix; the result path
// then holds no table (not a plain or half-filled copy that would look
// finished), and neither the staged result nor the working copy is left.
TEST_F(RepairTest, EngineFailuresComeBehindTheirPrefixAndLeaveNoResult) {
  const struct {
    std::string_view step;
    const char* prefix;
  } cases[] = {
      {engine::step::kDelete, "ОШИБКА SQL: DELETE FROM: "},
      {engine::step::kInsert, "ОШИБКА SQL: INSERT INTO: "},
      {engine::step::kSelect, "ОШИБКА SQL: SELECT * FROM: "},
  };
  for (const auto& c : cases) {
    WriteFileBytes(result_, "old result");
    const std::string message = RepairErrorFailingAt(c.step, staging_);
    ASSERT_EQ(message.rfind(c.prefix, 0), 0u) << message;
    EXPECT_GT(message.size(), std::string(c.prefix).size());
    EXPECT_FALSE(platform::PathExists(result_)) << c.step;
    EXPECT_FALSE(platform::PathExists(staging_)) << c.step;
    ExpectNoWorkingFile();
  }
  ExpectSourcesUntouched();
}

// The engine cannot read the working copy: the error comes behind the
// INSERT prefix, and the working file is still removed.
TEST_F(RepairTest, UnreadableWorkingCopyComesBehindTheInsertPrefix) {
  StepFaults faults;
  faults.fail(engine::kReadTableStep, working_, testing::kAccessDenied);
  platform::ScopedFaultInjector scope(&faults);
  const std::string message = RepairTheTables();
  ASSERT_EQ(message.rfind("ОШИБКА SQL: INSERT INTO: ", 0), 0u) << message;
  EXPECT_NE(message.find(platform::SystemErrorText(testing::kAccessDenied)), std::string::npos);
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
  // As the engine starts: the staged result has the intact blob file, the
  // working copy the damaged one, each under its own name.
  StepFaults faults;
  faults.call(engine::step::kDelete, staging_, [&] {
    EXPECT_EQ(ReadFileBytes(dir_.file("Tmp_New_GoodsRes.mb")), std::string(4096, 'i'));
    EXPECT_EQ(ReadFileBytes(dir_.file("Tmp_GoodsRes.mb")), std::string(4096, 'd'));
    EXPECT_FALSE(platform::PathExists(dir_.file("GoodsRes.mb")));  // the old one is gone
  });
  faults.fail(engine::step::kDelete, staging_, testing::kAccessDenied);
  platform::ScopedFaultInjector scope(&faults);
  EXPECT_EQ(RepairTheTables().rfind("ОШИБКА SQL: DELETE FROM: ", 0), 0u);
  EXPECT_FALSE(platform::PathExists(dir_.file("GoodsRes.mb")));
  EXPECT_FALSE(platform::PathExists(dir_.file("Tmp_New_GoodsRes.mb")));
  ExpectNoWorkingFile();
  ExpectBlobSourcesUntouched();
  ExpectSourcesUntouched();
}

TEST_F(BlobRepairTest, HeldDamagedBlobFileCannotBeOpened) {
  platform::File holder = platform::File::Open(damaged_blob_, platform::OpenMode::kRead,
                                               platform::Sharing::kExclusive);
  EXPECT_EQ(RepairTheTables(), "Cannot open file \"" + damaged_blob_ + "\". " +
                               platform::SystemErrorText(testing::kHeldByAnother) + "\r\n" +
                               HeldFileAdvice());
  EXPECT_FALSE(platform::PathExists(result_));
  ExpectNoWorkingFile();
  ExpectBlobSourcesUntouched();
}

}  // namespace
}  // namespace goodsfix
