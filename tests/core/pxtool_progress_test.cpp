// The progress line of long commands: shown on a terminal (a pseudo-
// terminal here) for a table over 50 MB, never on a pipe or in a file, and
// never mixed into a dump's records on the same terminal.
#ifndef _WIN32  // pseudo-terminals and the POSIX shell

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "tests/support/large_table.h"
#include "tests/core/pxtool_run.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace goodsfix {
namespace {

using testing::Pxtool;
using testing::ShellQuote;
using testing::TempDir;

constexpr std::uint32_t kLargeRecords = 1450000;  // 53 MB

struct TerminalRun {
  int status = -1;
  std::string terminal;  // everything the terminal received
};

// Runs pxtool with its standard error on a pseudo-terminal; standard output
// goes to outFile, or to the terminal too when outFile is empty.
TerminalRun RunOnTerminal(const std::vector<std::string>& args, const std::string& outFile) {
  std::vector<std::string> argv = {testing::PxtoolPath()};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  for (auto& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    if (!outFile.empty()) {
      const int fd = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(fd, STDOUT_FILENO);
      close(fd);
    }
    execv(raw[0], raw.data());
    _exit(127);
  }
  TerminalRun run;
  if (pid < 0) return run;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n > 0) run.terminal.append(buffer, static_cast<std::size_t>(n));
    else if (n < 0 && errno == EINTR) continue;
    else break;  // EIO once the child has gone
  }
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class PxtoolProgressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (testing::PxtoolPath().empty()) GTEST_SKIP() << "pxtool is not built beside the tests";
    testing::WriteLargeTable(big_, kLargeRecords);
    testing::WriteLargeTable(dir_.file("empty.db"), 0);
  }
  // The four commands that read whole tables, on the large one.
  std::vector<std::vector<std::string>> LongCommands() {
    testing::WriteLargeTable(dir_.file("target.db"), 0);
    return {{"dump", big_},
            {"check", big_},
            {"exec", "INSERT INTO \"" + dir_.file("target.db") + "\" SELECT * FROM \"" + big_ + "\""},
            {"repair", big_, dir_.file("empty.db"), dir_.file("result.db")}};
  }

  TempDir dir_;
  std::string big_ = dir_.file("big.db");
};

TEST_F(PxtoolProgressTest, ATerminalSeesTheLineAndSeesItErased) {
  for (const auto& args : LongCommands()) {
    SCOPED_TRACE(args[0]);
    const TerminalRun run = RunOnTerminal(args, dir_.file("out"));
    EXPECT_EQ(run.status, 0) << run.terminal;
    // Rewritten in place as the file is read, about every 2%.
    std::size_t updates = 0;
    const std::string read = args[0] == "repair" ? "Tmp_result.db: " : "big.db: ";  // the working copy
    for (std::size_t at = 0; (at = run.terminal.find(read, at)) != std::string::npos; ++at) {
      const std::size_t share = run.terminal.find("% read, ", at);
      ASSERT_NE(share, std::string::npos);
      EXPECT_NE(run.terminal.find(" records", share), std::string::npos);
      ++updates;
    }
    EXPECT_GE(updates, 20u) << run.terminal.substr(0, 300);
    // Erased at the end: blanks over the line, the cursor back at its start.
    const std::size_t last = run.terminal.rfind("% read");
    ASSERT_NE(last, std::string::npos);
    const std::string tail = run.terminal.substr(run.terminal.find('\r', last));
    EXPECT_EQ(tail.find_first_not_of(" \r"), args[0] == "check" ? tail.find("ok") : std::string::npos) << tail;
  }
}

TEST_F(PxtoolProgressTest, APipeOrAFileSeesNone) {
  for (const auto& args : LongCommands()) {
    std::string shell;
    for (const auto& a : args) shell += ShellQuote(a) + " ";
    const auto run = Pxtool(dir_, shell);
    EXPECT_EQ(run.status, 0) << args[0];
    EXPECT_EQ(run.err, "") << args[0];
  }
}

TEST_F(PxtoolProgressTest, NoneForASmallTableOrForRecordsOnTheSameTerminal) {
  testing::WriteLargeTable(dir_.file("small.db"), 100000);
  EXPECT_EQ(RunOnTerminal({"dump", dir_.file("small.db")}, dir_.file("out")).terminal, "");
  const TerminalRun run = RunOnTerminal({"dump", big_}, "");
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.terminal.find("1450000\titem 1450000\t"), std::string::npos);
  EXPECT_EQ(run.terminal.find("% read"), std::string::npos);
}

}  // namespace
}  // namespace goodsfix

#endif  // _WIN32
