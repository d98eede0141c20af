// Runs the pxtool built beside the test program, as a user would from a
// shell, and collects what it printed. POSIX only.
#pragma once

#ifndef _WIN32

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace goodsfix::testing {

// pxtool is built beside the test program; "" when it is not there.
inline std::string PxtoolPath() {
  std::error_code error;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const auto tool = self.parent_path() / "pxtool";
  return std::filesystem::exists(tool) ? tool.string() : std::string();
}

// A path or an argument in single quotes for the shell.
inline std::string ShellQuote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

struct ToolRun {
  int status = -1;
  std::string out, err;
};

// Runs "pxtool ARGS" (ARGS as shell text) with stdout and stderr going to
// files in dir; env, when given, is put before it (shell text such as
// "env -u LC_ALL LANG=ru_RU.UTF-8").
inline ToolRun Pxtool(const TempDir& dir, const std::string& args, const std::string& env = "") {
  const std::string command = (env.empty() ? "" : env + " ") + ShellQuote(PxtoolPath()) + " " + args +
                              " >" + ShellQuote(dir.file("out")) + " 2>" + ShellQuote(dir.file("err"));
  ToolRun run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadFileBytes(dir.file("out"));
  run.err = ReadFileBytes(dir.file("err"));
  return run;
}

}  // namespace goodsfix::testing

#define GOODSFIX_REQUIRE_PXTOOL()                                                   \
  do {                                                                              \
    if (::goodsfix::testing::PxtoolPath().empty())                                  \
      GTEST_SKIP() << "pxtool is not built beside the tests";                        \
  } while (0)

#endif  // _WIN32
