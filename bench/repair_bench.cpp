// The repair of a 1,000,000-record table against `cp` of the damaged file
// followed by `sync` of the copy, side by side in one run.
//
//   repair_bench [RECORDS] [ROUNDS] [full] [--against OTHER_PXTOOL]
//
// Builds a table of RECORDS records (120 bytes each, 2 KB blocks) block by
// block, damages its first 300 bytes, and times, ROUNDS times each and
// alternately: the repair and `cp DAMAGED COPY && sync COPY`. The intact
// table is an older, empty copy, or with "full" the undamaged table itself.
// Prints the medians, their ratio and the peak resident memory before and
// after the repairs. With --against, both repairs run as `pxtool repair`:
// this build's pxtool (beside repair_bench) and OTHER_PXTOOL (another
// build, say of an older commit), alternately, and their ratio is printed.
#ifdef _WIN32
#include <cstdio>
int main() {
  std::puts("repair_bench compares with cp and sync and runs on POSIX systems only");
  return 0;
}
#else
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tables/error.h"
#include "tables/repair.h"
#include "tests/support/table_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// A100, I, N, $: 120-byte records in 2 KB blocks.
goodsfix::testing::TableFixture Shape() {
  goodsfix::testing::TableFixture t({{0x01, 100, "Name"}, {0x04, 4, "Code"}, {0x06, 8, "Price"}, {0x05, 8, "Sum"}});
  t.blockKb = 2;
  t.sortOrderName = "ascii";
  return t;
}

// Writes the table block by block, every record byte a letter; a damaged
// one has its first 300 bytes zeroed.
void WriteTable(const std::string& path, unsigned records, bool damaged) {
  goodsfix::testing::WritePackedTable(
      path, Shape(), records,
      [](std::uint64_t i, goodsfix::format::MutableBytes r) {
        for (std::size_t k = 0; k < r.size(); ++k) r[k] = static_cast<std::uint8_t>('a' + (i + k) % 26);
      },
      [damaged](std::string& header) {
        if (damaged) std::fill(header.begin(), header.begin() + 300, '\0');
      });
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double TimeCommand(const std::string& command) {
  const auto start = Clock::now();
  if (std::system(command.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", command.c_str());
  return Seconds(Clock::now() - start);
}

std::string Beside(const char* program, const std::string& name) {
  const std::string self(program);
  const std::size_t slash = self.find_last_of('/');
  return slash == std::string::npos ? name : self.substr(0, slash + 1) + name;
}

// This build's pxtool against another's, alternately.
int CompareBuilds(const char* program, const std::string& other, const std::string& damaged,
                  const std::string& intact, const std::string& dir, int rounds) {
  const std::string mine = Beside(program, "pxtool");
  std::vector<double> mine_times, other_times;
  for (int round = 0; round < rounds; ++round) {
    mine_times.push_back(TimeCommand("'" + mine + "' repair '" + damaged + "' '" + intact + "' '" + dir +
                                     "/Mine.db' >/dev/null"));
    other_times.push_back(TimeCommand("'" + other + "' repair '" + damaged + "' '" + intact + "' '" + dir +
                                      "/Other.db' >/dev/null"));
  }
  const double a = Median(mine_times), b = Median(other_times);
  std::printf("this build  %.3f s (median of %d, %s)\nother build %.3f s (%s)\nratio       %.3f\n", a,
              rounds, mine.c_str(), b, other.c_str(), a / b);
  return 0;
}

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const unsigned records = argc > 1 ? static_cast<unsigned>(std::strtoul(argv[1], nullptr, 10)) : 1000000;
  const int rounds = argc > 2 ? std::atoi(argv[2]) : 3;
  const std::string dir = goodsfix::platform::MakeTempDirectory("goodsfix-bench-");
  const std::string damaged = dir + "/Goods.db", intact = dir + "/Intact.db";
  const std::string result = dir + "/GoodsRes.db", copy = dir + "/Copy.db";
  const bool full_intact = argc > 3 && std::string(argv[3]) == "full";
  std::string other;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--against") other = argv[i + 1];
  WriteTable(damaged, records, true);
  if (full_intact) {
    WriteTable(intact, records, false);
  } else {
    Shape().write(intact);
  }
  if (!other.empty()) {
    std::printf("records %u, intact table %s\n", records, full_intact ? "undamaged original" : "older empty copy");
    const int status = CompareBuilds(argv[0], other, damaged, intact, dir, rounds);
    goodsfix::platform::RemoveTree(dir);
    return status;
  }
  const long peak_before = PeakKb();
  std::vector<double> repair_times, copy_times;
  std::string outcome = "completed";
  for (int round = 0; round < rounds; ++round) {
    const auto start = Clock::now();
    try {
      goodsfix::Repair(damaged, intact, result);
    } catch (const goodsfix::Error& e) {
      outcome = e.what();
    }
    repair_times.push_back(Seconds(Clock::now() - start));
    const auto copy_start = Clock::now();
    const std::string command = "cp '" + damaged + "' '" + copy + "' && sync '" + copy + "'";
    if (std::system(command.c_str()) != 0) std::fprintf(stderr, "cp/sync failed\n");
    copy_times.push_back(Seconds(Clock::now() - copy_start));
    goodsfix::platform::DeleteFileQuietly(copy);
  }
  const double repair = Median(repair_times), cp_sync = Median(copy_times);
  std::printf("records %u, intact table %s, damaged file %.1f MB\n", records,
              full_intact ? "undamaged original" : "older empty copy",
              static_cast<double>(goodsfix::platform::File::Open(damaged, goodsfix::platform::OpenMode::kRead).size()) / 1e6);
  std::printf("repair   %.3f s (median of %d)\ncp+sync  %.3f s\nratio    %.2f (limit 6)\n", repair,
              rounds, cp_sync, repair / cp_sync);
  std::printf("peak RSS %ld KB before the repairs, %ld KB after\n", peak_before, PeakKb());
  std::printf("repair outcome: %s\n", outcome.c_str());
  goodsfix::platform::RemoveTree(dir);
  return 0;
}

#endif  // _WIN32
