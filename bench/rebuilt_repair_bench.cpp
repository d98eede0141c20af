// The repair without an intact table against the same repair with one, side
// by side in one run, on a 1,000,000-record table.
//
//   rebuilt_repair_bench [RECORDS] [ROUNDS]
//
// Builds a table of RECORDS records (120 bytes each, 2 KB blocks) block by
// block and zeroes its first 300 bytes. Then times, ROUNDS times each and
// alternately: the repair with an intact table (an older, empty copy), the
// repair with the structure given as text (pxtool repair --structure), and
// the repair with the structure inferred from the damaged file (pxtool
// repair DAMAGED RESULT). Each repair runs in a child process of its own, so
// that its peak resident memory is its own. Prints the medians, each one's
// ratio to the repair with an intact table (the aim: at most 1.5), and each
// one's largest peak beside that of a child that repairs nothing; a repair
// that refuses prints its message. Run it at two sizes to see the memory
// stay flat as the table grows.
#ifdef _WIN32
#include <cstdio>
int main() {
  std::puts("rebuilt_repair_bench runs on POSIX systems only");
  return 0;
}
#else
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tables/error.h"
#include "tables/format/header.h"
#include "tables/format/structure.h"
#include "tables/repair.h"
#include "tables/structure/structure_text.h"
#include "tests/support/table_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// A100, I, N, $: 120-byte records in 2 KB blocks.
goodsfix::testing::TableFixture Shape() {
  goodsfix::testing::TableFixture t({{0x01, 100, "Name"}, {0x04, 4, "Code"}, {0x06, 8, "Price"}, {0x05, 8, "Sum"}});
  t.blockKb = 2;
  t.sortOrderName = "ascii";
  t.sortOrder = 0;
  t.codePage = 437;
  return t;
}

// Plausible values in every field: a name, a rising code, two amounts.
void Fill(std::uint64_t i, goodsfix::format::MutableBytes r) {
  const std::string name = "item " + std::to_string(i) + " of the benchmark";
  for (std::size_t k = 0; k < name.size(); ++k) r[k] = static_cast<std::uint8_t>(name[k]);
  goodsfix::format::EncodeBe32(r, 100, static_cast<std::uint32_t>(i + 1) ^ 0x80000000u);
  goodsfix::format::EncodeBe64(r, 104, 0xC000000000000000ull + (i % 1000) * 0x10000000000ull);
  goodsfix::format::EncodeBe64(r, 112, 0xC010000000000000ull + (i % 977) * 0x10000000000ull);
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Contender {
  const char* name;
  std::function<void()> run;
  std::vector<double> times;
  std::string outcome = "completed";
  long peakKb = 0;
};

// Runs c once in a child process: its time, its peak resident memory, and
// how it ended (a refusal's message comes back through a pipe).
void RunInChild(Contender& c) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) std::exit(2);
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child < 0) std::exit(2);
  if (child == 0) {
    close(pipeEnds[0]);
    std::string outcome;
    try {
      if (c.run) c.run();
    } catch (const goodsfix::Error& e) {
      outcome = e.what();
    }
    if (!outcome.empty() && write(pipeEnds[1], outcome.data(), outcome.size()) < 0) _exit(3);
    _exit(0);
  }
  close(pipeEnds[1]);
  std::string outcome;
  char buffer[512];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) outcome.append(buffer, static_cast<std::size_t>(n));
  close(pipeEnds[0]);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  c.times.push_back(Seconds(Clock::now() - start));
  c.peakKb = std::max(c.peakKb, usage.ru_maxrss);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) outcome = "the child process failed";
  if (!outcome.empty()) c.outcome = outcome;
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned records = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 1000000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::string dir = goodsfix::platform::MakeTempDirectory("goodsfix-bench-");
  const std::string damaged = dir + "/Goods.db", intact = dir + "/Intact.db", structure = dir + "/Goods.txt";
  goodsfix::testing::WritePackedTable(damaged, Shape(), records, Fill, [](std::string& header) {
    std::fill(header.begin(), header.begin() + 300, '\0');
  });
  Shape().write(intact);
  const std::string header = Shape().header();
  std::ofstream(structure) << goodsfix::structure::StructureText(goodsfix::format::StructureOf(
      goodsfix::format::ParseTableHeader(goodsfix::format::Bytes(
          reinterpret_cast<const std::uint8_t*>(header.data()), header.size()))));

  std::vector<Contender> contenders = {
      {"with an intact table      ", [&] { goodsfix::RepairTable(damaged, intact, dir + "/R1.db"); }, {}},
      {"with a structure file     ", [&] { goodsfix::RepairWithStructure(structure, damaged, dir + "/R2.db"); }, {}},
      {"with the inferred structure", [&] { goodsfix::RepairWithoutIntact(damaged, dir + "/R3.db"); }, {}},
  };
  Contender idle{"nothing", {}, {}};
  RunInChild(idle);
  for (int round = 0; round < rounds; ++round) {
    for (Contender& c : contenders) RunInChild(c);
  }
  std::printf("records %u, damaged file %.1f MB, first 300 bytes zeroed\n", records,
              static_cast<double>(goodsfix::platform::File::Open(damaged, goodsfix::platform::OpenMode::kRead).size()) /
                  1e6);
  const double base = Median(contenders[0].times);
  for (const Contender& c : contenders) {
    std::printf("repair %s %.3f s (median of %d)  ratio %.2f (aim at most 1.5)  peak RSS %ld KB\n", c.name,
                Median(c.times), rounds, Median(c.times) / base, c.peakKb);
    if (c.outcome != "completed") std::printf("  refused: %s\n", c.outcome.c_str());
  }
  std::printf("peak RSS of a child that repairs nothing: %ld KB\n", idle.peakKb);
  goodsfix::platform::RemoveTree(dir);
  return 0;
}

#endif  // _WIN32
