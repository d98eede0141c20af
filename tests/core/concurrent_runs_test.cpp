// Two runs on the same files: the second meets the first's locks and stops,
// the first finishes with every record. A run is a thread here (each thread
// has its own fault injector and its own session holds), held at a chosen
// step through the fault seam, so the overlap is the same every time.
#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>
#include <thread>

#include "platform/faults.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "tables/engine/engine_error.h"
#include "tables/engine/query.h"
#include "tables/engine/table_writer.h"
#include "tables/error.h"
#include "tables/held_file.h"
#include "tables/repair.h"
#include "tables/format/file_names.h"
#include "tests/core/writer_fixtures.h"
#include "tests/support/file_snapshot.h"
#include "tests/support/step_faults.h"
#include "tests/support/system_errors.h"
#include "tests/support/table_fixture.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace goodsfix {
namespace {

namespace fs = std::filesystem;
using testing::DumpLines;
using testing::PatternTable;
using testing::StepFaults;
using testing::TempDir;
using testing::WriteFileBytes;

// Runs body on a thread of its own, held where faults pauses it.
class HeldRun {
 public:
  template <typename Body>
  HeldRun(StepFaults& faults, Body body)
      : faults_(faults), thread_([this, body] {
          platform::ScopedFaultInjector scope(&faults_);
          body();
        }) {}
  ~HeldRun() { finish(); }
  bool held() { return faults_.waitUntilPaused(); }
  void finish() {
    if (!thread_.joinable()) return;
    faults_.release();
    thread_.join();
  }

 private:
  StepFaults& faults_;
  std::thread thread_;
};

std::string RepairMessage(const std::string& damaged, const std::string& intact,
                          const std::string& result) {
  try {
    return Repair(damaged, intact, result);
  } catch (const Error& e) {
    return std::string("error: ") + e.what();
  }
}

class ConcurrentRepairTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string table = PatternTable(3000).bytes();
    WriteFileBytes(dir_.file("whole.db"), table);
    std::string damaged = table;
    std::fill(damaged.begin(), damaged.begin() + 300, '\0');
    WriteFileBytes(damaged_, damaged);
    WriteFileBytes(intact_, PatternTable().bytes());
    sources_ = testing::ReadFileBytes(damaged_) + testing::ReadFileBytes(intact_);
  }

  TempDir dir_;
  std::string damaged_ = dir_.file("Goods.db");
  std::string intact_ = dir_.file("Intact.db");
  std::string result_ = dir_.file("R.db");
  std::string working_ = dir_.file("Tmp_R.db");
  std::string staging_ = dir_.file("Tmp_New_R.db");
  std::string sources_;
};

// A second repair onto the same result, started at each step of the first:
// it stops at a file the first holds (the damaged table while the working
// copy is assembled, the working copy from then on), touches nothing, and
// the first reports success with every record.
TEST_F(ConcurrentRepairTest, SecondRunOntoTheSameResultMeetsTheFirstsLocks) {
  const std::string held_working = "Cannot create file \"" + working_ + "\". ";
  struct Point {
    const char* what;
    std::string_view step;
    std::string path;
    std::string refusal;
    std::string_view afterStep = {};
    std::string afterPath = {};
  } points[] = {
      {"assembling the working copy", platform::step::kWrite, working_,
       "Cannot open file \"" + damaged_ + "\". "},
#ifdef _WIN32
      // Windows: any open of the intact table keeps away one without sharing.
      {"copying the intact table", platform::step::kWrite, staging_,
       "Cannot open file \"" + intact_ + "\". "},
#else
      {"copying the intact table", platform::step::kWrite, staging_, held_working},
#endif
      {"emptying the result", platform::step::kWrite, staging_ + ".gfnew", held_working},
      {"inserting the records", platform::step::kWrite, staging_ + ".gfnew", held_working,
       engine::step::kInsert, staging_},
      {"checking the result", engine::step::kSelect, staging_, held_working},
      {"putting the result in place", platform::step::kRename, staging_, held_working},
  };
  const auto expected = DumpLines(dir_.file("whole.db"));
  for (const Point& p : points) {
    StepFaults faults;
    faults.pause(p.step, p.path);
    if (!p.afterStep.empty()) faults.after(p.afterStep, p.afterPath);
    std::string first;
    HeldRun run(faults, [&] { first = RepairMessage(damaged_, intact_, result_); });
    ASSERT_TRUE(run.held()) << p.what;
    const auto before = testing::SnapshotFolder(dir_.path());
    EXPECT_EQ(RepairMessage(damaged_, intact_, result_),
              "error: " + p.refusal + platform::SystemErrorText(testing::kHeldByAnother) + "\r\n" +
                  HeldFileAdvice())
        << p.what;
    EXPECT_TRUE(testing::SnapshotFolder(dir_.path()) == before) << p.what;
    run.finish();
    EXPECT_EQ(first.rfind("Восстановление завершено!", 0), 0u) << p.what << ": " << first;
    EXPECT_EQ(DumpLines(result_), expected) << p.what;
    EXPECT_FALSE(fs::exists(working_)) << p.what;
    EXPECT_FALSE(fs::exists(staging_)) << p.what;
    EXPECT_TRUE(testing::ReadFileBytes(damaged_) + testing::ReadFileBytes(intact_) == sources_);
  }
}

#ifndef _WIN32
// A file that takes the name of the first run's working copy while the run
// goes on is not the run's to remove: the run removes files by what they
// are, not by their name. (Windows lets nobody rename a file we hold.)
TEST_F(ConcurrentRepairTest, FileTakingTheWorkingCopysNameIsNotRemoved) {
  StepFaults faults;
  faults.pause(engine::step::kInsert, staging_);
  std::string first;
  HeldRun run(faults, [&] { first = RepairMessage(damaged_, intact_, result_); });
  ASSERT_TRUE(run.held());
  fs::rename(working_, dir_.file("moved.db"));
  WriteFileBytes(working_, "someone else's");
  run.finish();
  EXPECT_EQ(testing::ReadFileBytes(working_), "someone else's") << first;
  EXPECT_TRUE(fs::exists(dir_.file("moved.db")));
}
#endif

// An old file at the result path that someone else holds is neither deleted
// nor replaced: the repair stops before its result is built.
class HeldOldResultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(dir_.file("d.db"), PatternTable().bytes());
    WriteFileBytes(dir_.file("i.db"), PatternTable().bytes());
    WriteFileBytes(result_, "the old result");
  }
  // Repairs onto the held result: refused, and the folder as it was.
  void ExpectRefused(const char* what) {
    const auto before = testing::SnapshotFolder(dir_.path());
    EXPECT_EQ(RepairMessage(dir_.file("d.db"), dir_.file("i.db"), result_),
              "error: ОШИБКА удаления старого файла \"" + result_ + "\": " +
                  platform::SystemErrorText(testing::kHeldByAnother) + "\r\n" + HeldFileAdvice())
        << what;
    EXPECT_TRUE(testing::SnapshotFolder(dir_.path()) == before) << what;
  }
  TempDir dir_;
  std::string result_ = dir_.file("r.db");
};

TEST_F(HeldOldResultTest, AnOpenWithoutSharingKeepsIt) {
  platform::File held =
      platform::File::Open(result_, platform::OpenMode::kRead, platform::Sharing::kExclusive);
  ExpectRefused("held by this program");
}

// Two statements on one table: while the first runs, before and after its
// new files are in place, the second is refused; the first writes every
// record once.
TEST(ConcurrentStatementsTest, SecondStatementOnATableMeetsTheFirstsLock) {
  TempDir dir;
  const std::string target = dir.file("t.db"), source = dir.file("s.db");
  struct Point {
    const char* what;
    std::string_view step;
    std::string path;
  } points[] = {
      {"building its files", platform::step::kWrite, target + ".gfnew"},
      {"its files in place", platform::step::kSync, platform::FolderPart(target)},
  };
  for (const Point& p : points) {
    WriteFileBytes(target, PatternTable().bytes());
    WriteFileBytes(source, PatternTable(2000).bytes());
    auto expected = DumpLines(target);
    for (const std::string& line : DumpLines(source)) expected.push_back(line);
    StepFaults faults;
    faults.pause(p.step, p.path);
    HeldRun run(faults, [&] { engine::AppendAll(target, source); });
    ASSERT_TRUE(run.held()) << p.what;
    const std::function<void()> seconds[] = {[&] { engine::AppendAll(target, source); },
                                             [&] { engine::EmptyTable(target); }};
    for (const auto& second : seconds) {
      try {
        second();
        ADD_FAILURE() << p.what << ": the second statement went ahead";
      } catch (const engine::EngineError& e) {
        EXPECT_EQ(std::string(e.what()), "File is locked.\r\nTable: " + target) << p.what;
      }
    }
    run.finish();
    EXPECT_EQ(DumpLines(target), expected) << p.what;
    EXPECT_FALSE(fs::exists(target + ".gfnew")) << p.what;
  }
}

#ifndef _WIN32
enum class LockKind { kFlock, kRecordWrite, kRecordRead };

// Another program holding a lock on a file: a child process, which locks the
// file and keeps it until this object goes.
class OtherProgramsLock {
 public:
  OtherProgramsLock(const std::string& path, LockKind kind) {
    int ready[2], done[2];
    if (::pipe(ready) != 0 || ::pipe(done) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(done[1]);
      char result = Lock(path, kind) ? '1' : '0';
      (void)!::write(ready[1], &result, 1);
      (void)!::read(done[0], &result, 1);  // until the parent closes its end
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    done_ = done[1];
    char result = '0';
    locked_ = ::read(ready[0], &result, 1) == 1 && result == '1';
    ::close(ready[0]);
  }
  ~OtherProgramsLock() {
    ::close(done_);
    ::waitpid(pid_, nullptr, 0);
  }
  bool locked() const { return locked_; }

 private:
  static bool Lock(const std::string& path, LockKind kind) {
    const int fd = ::open(path.c_str(), kind == LockKind::kRecordRead ? O_RDONLY : O_RDWR);
    if (fd < 0) return false;
    if (kind == LockKind::kFlock) return ::flock(fd, LOCK_EX) == 0;
    struct flock lock {};
    lock.l_type = kind == LockKind::kRecordRead ? F_RDLCK : F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_SETLK, &lock) == 0;
  }

  pid_t pid_ = -1;
  int done_ = -1;
  bool locked_ = false;
};

// Another program's lock, of either POSIX kind, is noticed; a read lock only
// keeps writers away.
TEST(ForeignLockTest, EitherKindOfLockIsHeldByAnother) {
  struct Case {
    const char* what;
    LockKind kind;
    bool repairRefused;  // a repair reading the held table (statements always are)
  } cases[] = {
      {"flock", LockKind::kFlock, true},
      {"fcntl write lock", LockKind::kRecordWrite, true},
      {"fcntl read lock", LockKind::kRecordRead, false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string table = dir.file("t.db");
    WriteFileBytes(table, PatternTable().bytes());
    WriteFileBytes(dir.file("i.db"), PatternTable().bytes());
    const auto before = testing::SnapshotFolder(dir.path());
    OtherProgramsLock lock(table, c.kind);
    ASSERT_TRUE(lock.locked()) << c.what;
    for (const auto& statement : {std::function<void()>([&] { engine::EmptyTable(table); }),
                                  std::function<void()>([&] { engine::AppendAll(table, table); })}) {
      try {
        statement();
        ADD_FAILURE() << c.what << ": the statement went ahead";
      } catch (const engine::EngineError& e) {
        EXPECT_EQ(std::string(e.what()), "File is locked.\r\nTable: " + table) << c.what;
      }
      EXPECT_TRUE(testing::SnapshotFolder(dir.path()) == before) << c.what;
    }
    const std::string message = RepairMessage(table, dir.file("i.db"), dir.file("r.db"));
    const std::string refused = "error: Cannot open file \"" + table + "\". " +
                                platform::SystemErrorText(testing::kHeldByAnother) + "\r\n" +
                                HeldFileAdvice();
    EXPECT_EQ(message == refused, c.repairRefused) << c.what << ": " << message;
  }
}

TEST_F(HeldOldResultTest, AnotherProgramsLockOfEitherKindKeepsIt) {
  for (LockKind kind : {LockKind::kFlock, LockKind::kRecordWrite, LockKind::kRecordRead}) {
    OtherProgramsLock lock(result_, kind);
    ASSERT_TRUE(lock.locked());
    ExpectRefused(kind == LockKind::kFlock ? "flock" : "fcntl lock");
  }
}
#endif

}  // namespace
}  // namespace goodsfix
