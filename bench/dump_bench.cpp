// Whole-process speed of `pxtool dump`: writes a table of RECORDS records
// (default 1,000,000), checks that pxtool and pxlib_dump (a dumper built on
// pxlib) print the same record lines, then runs, ROUNDS times side by side
// (default 5), each command as its own process with its output going to a
// file: cat of the table (for scale), pxtool dump, pxtool dump --csv,
// pxtool check and pxlib_dump. Prints the median times and the ratios,
// elapsed and in processor time (user and system) beside it, which a
// loaded machine inflates less.
// Usage: dump_bench [RECORDS] [ROUNDS]. Linux only; pxtool and pxlib_dump
// are taken from the folder of this program.
#ifdef _WIN32
#include <cstdio>
int main() {
  std::puts("dump_bench runs on Linux only");
  return 0;
}
#else

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/large_table.h"
#include "platform/files.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Timing {
  double elapsed = 0;
  double processor = 0;  // user and system
};

struct Command {
  std::string label;
  std::vector<std::string> argv;
  std::vector<double> times, processor;
};

// Runs argv with its standard output going to outPath.
Timing Run(const std::vector<std::string>& argv, const std::string& outPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const auto start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", args[0]);
    std::exit(1);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const auto cpu = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && argv[1] != "check")) {
    std::fprintf(stderr, "%s failed\n", args[0]);
    std::exit(1);
  }
  return {seconds, cpu(usage.ru_utime) + cpu(usage.ru_stime)};
}

std::string RecordLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line, lines;
  while (std::getline(in, line))
    if (line.empty() || line[0] != '#') lines += line + '\n';
  return lines;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const auto records = static_cast<std::uint32_t>(argc > 1 ? std::atol(argv[1]) : 1000000);
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::string here = std::filesystem::canonical("/proc/self/exe").parent_path().string();
  const std::string pxtool = here + "/pxtool", pxlib = here + "/pxlib_dump";
  const std::string folder = goodsfix::platform::MakeTempDirectory("goodsfix-dump-bench-");
  const std::string table = folder + "/million.db", out = folder + "/out";
  goodsfix::testing::WriteLargeTable(table, records);
  std::printf("table: %u records, %.1f MB\n", records, static_cast<double>(std::filesystem::file_size(table)) / 1e6);

  Run({pxtool, "dump", table}, folder + "/ours.tsv");
  Run({pxlib, table}, folder + "/pxlib.tsv");
  const bool same = RecordLines(folder + "/ours.tsv") == RecordLines(folder + "/pxlib.tsv");
  std::printf("record lines of pxtool and pxlib_dump: %s\n", same ? "identical" : "DIFFERENT");

  std::vector<Command> commands = {{"cat", {"/bin/cat", table}, {}, {}},
                                   {"pxtool dump", {pxtool, "dump", table}, {}, {}},
                                   {"pxtool dump --csv", {pxtool, "dump", "--csv", table}, {}, {}},
                                   {"pxtool check", {pxtool, "check", table}, {}, {}},
                                   {"pxlib_dump", {pxlib, table}, {}, {}}};
  for (int round = 0; round < rounds; ++round)
    for (auto& c : commands) {
      const Timing t = Run(c.argv, out);
      c.times.push_back(t.elapsed);
      c.processor.push_back(t.processor);
    }

  const double cat = Median(commands[0].times);
  std::printf("medians of %d rounds, whole processes, output to a file:\n", rounds);
  for (const auto& c : commands)
    std::printf("  %-18s %8.3f s  (%5.1f x cat)   processor %7.3f s\n", c.label.c_str(), Median(c.times),
                Median(c.times) / cat, Median(c.processor));
  const auto ratio = [&](std::size_t slow, std::size_t fast) {
    std::printf("%s / %s: %.1f elapsed, %.1f in processor time\n", commands[slow].label.c_str(),
                commands[fast].label.c_str(), Median(commands[slow].times) / Median(commands[fast].times),
                Median(commands[slow].processor) / Median(commands[fast].processor));
  };
  ratio(4, 1);
  ratio(4, 2);
  goodsfix::platform::RemoveTree(folder);
  return same ? 0 : 1;
}

#endif
