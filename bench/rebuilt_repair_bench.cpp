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
// repair DAMAGED RESULT). Prints the medians, each one's ratio to the
// repair with an intact table (the aim: at most 1.5) and the peak resident
// memory before and after; a repair that refuses prints its message.
#ifdef _WIN32
#include <cstdio>
int main() {
  std::puts("rebuilt_repair_bench runs on POSIX systems only");
  return 0;
}
#else
#include <sys/resource.h>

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

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

struct Contender {
  const char* name;
  std::function<void()> run;
  std::vector<double> times;
  std::string outcome = "completed";
};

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
  const long peak_before = PeakKb();
  for (int round = 0; round < rounds; ++round) {
    for (Contender& c : contenders) {
      const auto start = Clock::now();
      try {
        c.run();
      } catch (const goodsfix::Error& e) {
        c.outcome = e.what();
      }
      c.times.push_back(Seconds(Clock::now() - start));
    }
  }
  std::printf("records %u, damaged file %.1f MB, first 300 bytes zeroed\n", records,
              static_cast<double>(goodsfix::platform::File::Open(damaged, goodsfix::platform::OpenMode::kRead).size()) /
                  1e6);
  const double base = Median(contenders[0].times);
  for (const Contender& c : contenders) {
    std::printf("repair %s %.3f s (median of %d)  ratio %.2f (aim at most 1.5)\n", c.name, Median(c.times), rounds,
                Median(c.times) / base);
    if (c.outcome != "completed") std::printf("  refused: %s\n", c.outcome.c_str());
  }
  std::printf("peak RSS %ld KB before the repairs, %ld KB after\n", peak_before, PeakKb());
  goodsfix::platform::RemoveTree(dir);
  return 0;
}

#endif  // _WIN32
