// A repair of a table of over 50 MB, run as a real process and ended at
// several steps of its work: killed (as a crash or a power cut would end
// it), or asked to end with Ctrl-C or SIGTERM. Whatever the step, the
// damaged and intact tables keep every byte, the result path holds either
// nothing or the complete result, and nothing else is left: an interrupt is
// cleaned up by the run itself, a kill by the next run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>

#include "platform/faults.h"
#include "platform/paths.h"
#include "tables/engine/query.h"
#include "tables/repair.h"
#include "tables/format/file_names.h"
#include "tests/support/child_process.h"
#include "tests/support/file_snapshot.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <signal.h>
#endif

namespace goodsfix::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kUpdateTime = 0x60;  // the header's last-update time, 4 bytes

// A table of count pattern records (PatternTable's), written a block at a
// time rather than held record by record.
std::string PatternTableBytes(std::uint64_t count) {
  TempDir dir;
  const std::string path = dir.file("t.db");
  WritePackedTable(path, PatternTable(0), count, [](std::uint64_t i, format::MutableBytes record) {
    for (std::size_t k = 0; k < record.size(); ++k) {
      record[k] = static_cast<std::uint8_t>('A' + (i + k) % 26);
    }
  });
  return ReadFileBytes(path);
}

// The same table, whenever it was written.
bool SameTable(std::string a, std::string b) {
  if (a.size() != b.size() || a.size() < kUpdateTime + 4) return false;
  std::fill_n(a.begin() + kUpdateTime, 4, '\0');
  std::fill_n(b.begin() + kUpdateTime, 4, '\0');
  return a == b;
}

class RepairInterruptTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    damaged_bytes_ = new std::string(PatternTableBytes(2200000));  // 24-byte records: about 51 MB
    std::fill(damaged_bytes_->begin(), damaged_bytes_->begin() + 300, '\0');
    intact_bytes_ = new std::string(PatternTable().bytes());
  }
  static void TearDownTestSuite() {
    delete damaged_bytes_;
    delete intact_bytes_;
  }

  void SetUp() override {
    ASSERT_GE(damaged_bytes_->size(), 50u << 20);
    seam_ = ProgramBesideTests("pxtool_seam");
    pxtool_ = ProgramBesideTests("pxtool");
    if (seam_.empty() || pxtool_.empty()) GTEST_SKIP() << "pxtool_seam is not built beside the tests";
    fs::create_directory(temp_);
    WriteFileBytes(damaged_, *damaged_bytes_);
    WriteFileBytes(intact_, *intact_bytes_);
    if (reference_.empty()) {
      TempDir other;
      WriteFileBytes(other.file("Goods.db"), *damaged_bytes_);
      WriteFileBytes(other.file("Intact.db"), *intact_bytes_);
      Repair(other.file("Goods.db"), other.file("Intact.db"), other.file("R.db"));
      reference_ = ReadFileBytes(other.file("R.db"));
    }
  }

  // The environment of a run: its own temporary folder, to see what the
  // engine leaves there.
  std::vector<std::pair<std::string, std::string>> Environment() const {
    return {{"TMPDIR", temp_}, {"TMP", temp_}, {"TEMP", temp_}};
  }

  // Starts a repair held at the step; true once it is held there.
  bool StartHeld(ChildProcess** child, std::string_view step, const std::string& path, int nth,
                 std::string_view after_step, const std::string& after_path) {
    *child = new ChildProcess(
        seam_,
        {std::string(step), path, std::to_string(nth), std::string(after_step), after_path, "--",
         "repair", damaged_, intact_, result_},
        Environment());
    return (*child)->started() && (*child)->readLine() == "held";
  }

  void ExpectSourcesAndResult(const std::string& what) {
    EXPECT_TRUE(ReadFileBytes(damaged_) == *damaged_bytes_) << what << ": damaged table changed";
    EXPECT_TRUE(ReadFileBytes(intact_) == *intact_bytes_) << what << ": intact table changed";
    if (fs::exists(result_)) {
      EXPECT_TRUE(SameTable(ReadFileBytes(result_), reference_)) << what << ": an unfinished result";
    }
  }

  // Only the tables are left: no working copy, staged result, replacement
  // or engine folder.
  void ExpectNothingLeft(const std::string& what) {
    std::vector<std::string> expected = {"Goods.db", "Intact.db", "tmp"};
    if (fs::exists(result_)) expected.push_back("R.db");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(FolderListing(dir_.path()), expected) << what;
    EXPECT_TRUE(fs::is_empty(temp_)) << what << ": the engine's folder is left";
  }

  struct Point {
    const char* what;
    std::string_view step;
    std::string path;
    int nth = 1;
    std::string_view afterStep = "-";
    std::string afterPath = "-";
  };
  std::vector<Point> Points() const {
    const std::string working = dir_.file("Tmp_R.db"), staging = dir_.file("Tmp_New_R.db");
    return {
        {"assembling the working copy", platform::step::kWrite, working, 20},
        {"copying the intact table", platform::step::kWrite, staging},
        {"emptying the staged result", platform::step::kWrite, staging + ".gfnew"},
        {"inserting the records", platform::step::kWrite, staging + ".gfnew", 60,
         engine::step::kInsert, staging},
        {"checking the staged result", engine::step::kSelect, staging},
        {"putting the result in place", platform::step::kRename, staging},
        {"the result in place, its folder not yet flushed", platform::step::kSync,
         platform::FolderPart(result_), 1, platform::step::kRename, staging},
    };
  }

  static std::string* damaged_bytes_;
  static std::string* intact_bytes_;
  static std::string reference_;
  std::string seam_, pxtool_;
  TempDir dir_;
  std::string temp_ = dir_.file("tmp");
  std::string damaged_ = dir_.file("Goods.db");
  std::string intact_ = dir_.file("Intact.db");
  std::string result_ = dir_.file("R.db");
};

std::string* RepairInterruptTest::damaged_bytes_ = nullptr;
std::string* RepairInterruptTest::intact_bytes_ = nullptr;
std::string RepairInterruptTest::reference_;

TEST_F(RepairInterruptTest, KilledAtEachStepTheNextRunClearsWhatItLeft) {
  for (const Point& p : Points()) {
    ChildProcess* held = nullptr;
    ASSERT_TRUE(StartHeld(&held, p.step, p.path, p.nth, p.afterStep, p.afterPath)) << p.what;
    held->kill();
    held->wait();
    delete held;
    ExpectSourcesAndResult(p.what);

    ChildProcess next(pxtool_, {"repair", damaged_, intact_, result_}, Environment());
    EXPECT_EQ(next.readLine(), "Восстановление завершено! Создан файл:") << p.what;
    EXPECT_EQ(next.wait().status, 0) << p.what;
    ExpectSourcesAndResult(p.what + std::string(", then run again"));
    EXPECT_TRUE(fs::exists(result_)) << p.what;
    ExpectNothingLeft(p.what + std::string(", then run again"));
    fs::remove(result_);
  }
}

#ifndef _WIN32
TEST_F(RepairInterruptTest, InterruptedAtEachStepTheRunCleansUpBeforeItEnds) {
  const std::vector<Point> points = Points();
  for (int signal : {SIGTERM, SIGINT}) {
    for (std::size_t i = 0; i < points.size(); ++i) {
      // Ctrl-C at every other step: its way out is SIGTERM's.
      if (signal == SIGINT && i % 2 == 1) continue;
      const Point& p = points[i];
      const std::string what = std::string(p.what) + (signal == SIGINT ? ", Ctrl-C" : ", SIGTERM");
      ChildProcess* held = nullptr;
      ASSERT_TRUE(StartHeld(&held, p.step, p.path, p.nth, p.afterStep, p.afterPath)) << what;
      held->signal(signal);
      const ChildProcess::Ending ending = held->wait();
      delete held;
      // Interrupted, or done: nothing was left to write when the request came.
      EXPECT_TRUE((!ending.exited && ending.signal == signal) ||
                  (ending.exited && ending.status == 0 && fs::exists(result_)))
          << what;
      ExpectSourcesAndResult(what);
      ExpectNothingLeft(what);
      fs::remove(result_);
    }
  }
}
#endif

}  // namespace
}  // namespace goodsfix::testing
