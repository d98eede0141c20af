// Only regular files are tables: a pipe or a device given as a table is
// refused at once (never waited on) and never deleted. A table path that is
// a symbolic link is written through: the link stays, the table it leads
// to gets the records.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/files.h"
#include "tables/engine/engine_error.h"
#include "tables/engine/table_writer.h"
#include "tables/error.h"
#include "tables/repair.h"
#include "tables/table_open_check.h"
#include "tests/core/writer_fixtures.h"
#include "tests/support/table_fixture.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace goodsfix::testing {
namespace {

namespace fs = std::filesystem;

// Something that is no regular file, at a path in dir: a pipe on POSIX, the
// null device on Windows.
std::string SpecialFile(const TempDir& dir) {
#ifdef _WIN32
  (void)dir;
  return "NUL";
#else
  const std::string path = dir.file("pipe.db");
  ::mkfifo(path.c_str(), 0600);
  return path;
#endif
}

// Should an operation wait on the pipe after all, this opens its other end
// after a while, so the test fails instead of hanging.
class PipeWatchdog {
 public:
  explicit PipeWatchdog(std::string pipe)
      : thread_([this, pipe] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (done_.wait_for(lock, std::chrono::seconds(20), [&] { return finished_; })) return;
#ifndef _WIN32
          const int fd = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
          if (fd >= 0) ::close(fd);
#endif
        }) {}
  ~PipeWatchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      finished_ = true;
    }
    done_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_;
  bool finished_ = false;
  std::thread thread_;
};

// The message of whatever the operation threw; "" when it went ahead.
std::string Failure(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

TEST(FileKindsTest, PipeOrDeviceIsRefusedAtOnceAndLeftAlone) {
  TempDir dir;
  const std::string special = SpecialFile(dir);
  const std::string table = dir.file("t.db");
  WriteFileBytes(table, PatternTable().bytes());
  WriteFileBytes(dir.file("i.db"), PatternTable().bytes());
  const std::string reason = platform::SystemErrorText(platform::kNotRegularFile);
  struct Case {
    const char* what;
    std::function<void()> operation;
    std::string message;  // the start of the message
  } cases[] = {
      {"damaged table", [&] { Repair(special, dir.file("i.db"), dir.file("r.db")); },
       "Cannot open file \"" + platform::AbsolutePath(special) + "\". " + reason},
      {"intact table", [&] { Repair(table, special, dir.file("r.db")); },
       "Cannot open file \"" + platform::AbsolutePath(special) + "\". " + reason},
      {"result", [&] { Repair(table, dir.file("i.db"), special); },
       "ОШИБКА копирования файла \"" + special + "\": " + reason},
      {"statement's source", [&] { engine::AppendAll(table, special); }, "Cannot access file."},
      {"statement's target", [&] { engine::EmptyTable(special); }, "Cannot access file."},
      {"tested table", [&] { TestTable(special); }, "ОШИБКА! "},
  };
  PipeWatchdog watchdog(special);
  for (const Case& c : cases) {
    const std::string message = Failure(c.operation);
    EXPECT_FALSE(message.empty()) << c.what << ": went ahead";
    EXPECT_EQ(message.rfind(c.message, 0), 0u) << c.what << ": " << message;
    EXPECT_EQ(platform::NotAFileReason(special), platform::kNotRegularFile) << c.what << ": gone";
  }
  EXPECT_FALSE(fs::exists(dir.file("Tmp_r.db")));
  EXPECT_FALSE(fs::exists(dir.file("r.db")));
}

#ifndef _WIN32
// The result path is a link to a device: refused, the device untouched.
TEST(FileKindsTest, ResultLinkedToADeviceIsRefused) {
  TempDir dir;
  WriteFileBytes(dir.file("d.db"), PatternTable().bytes());
  WriteFileBytes(dir.file("i.db"), PatternTable().bytes());
  fs::create_symlink("/dev/null", dir.file("r.db"));
  const std::string message = Failure([&] { Repair(dir.file("d.db"), dir.file("i.db"), dir.file("r.db")); });
  EXPECT_EQ(message, "ОШИБКА копирования файла \"" + dir.file("r.db") + "\": " +
                         platform::SystemErrorText(platform::kNotRegularFile));
  EXPECT_TRUE(fs::is_symlink(dir.file("r.db")));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

// Statements and the repair write through a link: it stays, and the table
// it leads to changes.
TEST(FileKindsTest, TablePathThatIsALinkIsWrittenThrough) {
  TempDir dir;
  fs::create_directory(dir.file("real"));
  const std::string real = dir.file("real/x.db"), link = dir.file("t.db");
  WriteFileBytes(real, PatternTable().bytes());
  fs::create_symlink(real, link);
  const auto rows = DumpLines(real);
  auto twice = rows;
  twice.insert(twice.end(), rows.begin(), rows.end());

  engine::AppendAll(link, real);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(DumpLines(real), twice);
  engine::EmptyTable(link);
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_TRUE(DumpLines(real).empty());

  // The repair's result: "Tmp_" beside the link, the result where it leads.
  const std::string whole = PatternTable(700).bytes();
  std::string damaged = whole;
  std::fill(damaged.begin(), damaged.begin() + 300, '\0');
  WriteFileBytes(dir.file("whole.db"), whole);
  WriteFileBytes(dir.file("d.db"), damaged);
  WriteFileBytes(dir.file("i.db"), PatternTable().bytes());
  EXPECT_NO_THROW(Repair(dir.file("d.db"), dir.file("i.db"), link));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(DumpLines(real), DumpLines(dir.file("whole.db")));
  EXPECT_FALSE(fs::exists(dir.file("Tmp_t.db")));
  EXPECT_FALSE(fs::exists(dir.file("real/Tmp_New_x.db")));
}
#endif

}  // namespace
}  // namespace goodsfix::testing
