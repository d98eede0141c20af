// How well the structure of a table is rebuilt from the damaged file itself,
// on the corpus of real tables.
//
//   structure_bench [SAMPLES_DIR] [-v] [-only PART]
//
// SAMPLES_DIR defaults to $GOODSFIX_SAMPLES, else ../shared/samples (from
// the checkout's top folder).
//
// The split, fixed before any tuning: the tables in byte order of their
// paths relative to the samples folder ("/" between folders), numbered from
// 0; even numbers are the tuning half, odd numbers the measuring half.
//
// For each of three damages (the first 300 bytes zeroed, the first 300
// bytes replaced by noise, the whole header zeroed) and each table that
// holds records (by its pxlib dump), the table and its companions are copied
// to a temporary folder, the copy damaged, and the structure inferred from
// it is judged against the original (tests/support/structure_damage.h):
// exact, flagged, refused or WRONG (a structure presented as fact that is
// not the original's). The table per damage and half gives the counts;
// "strict" counts a flagged structure as refused, as an operation that
// refuses every doubt would. -v lists every table with what was undetermined
// or what differs, and the structure inferred; -only PART looks only at the
// tables whose path holds PART.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tables/format/field_type.h"
#include "tables/structure/infer.h"
#include "tests/support/structure_damage.h"

namespace {

namespace fs = std::filesystem;
using goodsfix::testing::HeaderDamage;
using goodsfix::testing::InferenceVerdict;
using Clock = std::chrono::steady_clock;

std::vector<std::string> Tables(const std::string& root) {
  std::vector<std::string> tables;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::string ext = e.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".db") tables.push_back(fs::relative(e.path(), root).generic_string());
  }
  std::sort(tables.begin(), tables.end());
  return tables;
}

// Records in the table's pxlib dump.
std::size_t DumpedRecords(const fs::path& table) {
  fs::path tsv = table;
  tsv.replace_extension(".pxlib.tsv");
  std::ifstream in(tsv);
  std::size_t records = 0;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') ++records;
  }
  return records;
}

// One line: each field's type letter and size, the key's fields marked.
std::string StructureText(const goodsfix::format::TableStructure& s) {
  std::string text = "level " + std::to_string(s.version) + ":";
  for (std::size_t i = 0; i < s.fields.size(); ++i) {
    text += i < s.keyFields ? " *" : " ";
    text += goodsfix::format::FieldTypeLetter(s.fields[i].type);
    text += std::to_string(s.fields[i].size);
  }
  return text;
}

struct Counts {
  int tables = 0, exact = 0, flagged = 0, refused = 0, wrong = 0;
  int strictExact = 0, strictRefused = 0;
  int sameVersion = 0, sameLanguage = 0, sameNames = 0;  // of exact and flagged
};

}  // namespace

int main(int argc, char** argv) {
  std::string root;
  bool verbose = false;
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-v") verbose = true;
    else if (arg == "-only" && i + 1 < argc) only = argv[++i];
    else root = arg;
  }
  if (root.empty()) {
    const char* env = std::getenv("GOODSFIX_SAMPLES");
    root = env && *env ? env : "../shared/samples";
  }
  if (!fs::is_directory(root)) {
    std::cerr << "no samples folder " << root << "\n";
    return 2;
  }
  const std::vector<std::string> tables = Tables(root);
  std::map<std::pair<int, int>, Counts> counts;  // (damage, half)
  double slowest = 0, total = 0;
  int runs = 0;
  const std::string temp = goodsfix::platform::MakeTempDirectory("structure_bench");
  for (std::size_t index = 0; index < tables.size(); ++index) {
    const fs::path table = fs::path(root) / tables[index];
    if (DumpedRecords(table) == 0) continue;
    if (!only.empty() && tables[index].find(only) == std::string::npos) continue;
    const int half = static_cast<int>(index % 2);
    for (int d = 0; d < 3; ++d) {
      const HeaderDamage damage = goodsfix::testing::kHeaderDamages[d];
      const fs::path dir = fs::path(temp) / std::to_string(index * 3 + static_cast<std::size_t>(d));
      fs::create_directories(dir);
      bool blocksHit = false;
      const std::string damaged = goodsfix::testing::CopyDamagedFamily(
          table.string(), dir.string(), damage, static_cast<unsigned>(22 + index), &blocksHit);
      const auto start = Clock::now();
      const goodsfix::structure::Inference inference = goodsfix::structure::InferStructure(damaged);
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      slowest = std::max(slowest, seconds);
      total += seconds;
      ++runs;
      const auto j = goodsfix::testing::JudgeInference(inference, table.string(), blocksHit);
      Counts& c = counts[{d, half}];
      ++c.tables;
      switch (j.verdict) {
        case InferenceVerdict::kExact: ++c.exact; break;
        case InferenceVerdict::kFlagged: ++c.flagged; break;
        case InferenceVerdict::kRefused: ++c.refused; break;
        case InferenceVerdict::kWrong: ++c.wrong; break;
      }
      if (j.verdict == InferenceVerdict::kExact || j.verdict == InferenceVerdict::kFlagged) {
        c.sameVersion += j.sameVersion;
        c.sameLanguage += j.sameLanguage;
        c.sameNames += j.sameNames;
      }
      const bool doubtful = !inference.doubts.empty();
      if (j.verdict == InferenceVerdict::kExact && !doubtful) ++c.strictExact;
      if (j.verdict == InferenceVerdict::kRefused || (inference.structure && doubtful)) ++c.strictRefused;
      if (verbose) {
        std::cout << index << (half == 0 ? " T " : " M ") << tables[index] << " [" << d << "] "
                  << goodsfix::testing::InferenceVerdictName(j.verdict);
        if (!j.why.empty()) std::cout << ": " << j.why;
        if (!inference.undetermined.empty()) std::cout << ": " << inference.undetermined.front();
        if (inference.undetermined.size() > 1) std::cout << " (+" << inference.undetermined.size() - 1 << ")";
        if (doubtful) std::cout << " {doubts " << inference.doubts.size() << "}";
        std::printf(" (%.3f s)\n", seconds);
        if (inference.structure) std::cout << "    " << StructureText(*inference.structure) << "\n";
      }
      fs::remove_all(dir);
    }
  }
  goodsfix::platform::RemoveTree(temp);
  std::printf("\n%-24s %-10s %6s %6s %8s %8s %6s | %13s %14s\n", "damage", "half", "tables", "exact", "flagged",
              "refused", "WRONG", "strict exact", "strict refused");
  for (int d = 0; d < 3; ++d) {
    for (int half = 0; half < 2; ++half) {
      const Counts& c = counts[{d, half}];
      std::printf("%-24s %-10s %6d %6d %8d %8d %6d | %6d (%3.0f%%) %14d\n",
                  goodsfix::testing::HeaderDamageName(goodsfix::testing::kHeaderDamages[d]),
                  half == 0 ? "tuning" : "measuring", c.tables, c.exact, c.flagged, c.refused, c.wrong, c.strictExact,
                  c.tables ? 100.0 * c.strictExact / c.tables : 0.0, c.strictRefused);
    }
  }
  std::printf("\nexact %% of tables: ");
  for (int d = 0; d < 3; ++d) {
    for (int half = 0; half < 2; ++half) {
      const Counts& c = counts[{d, half}];
      std::printf("%s%s %.0f%%", d + half ? ", " : "", half == 0 ? "T" : "M", c.tables ? 100.0 * c.exact / c.tables : 0.0);
    }
  }
  std::printf("\n\nOf the structures returned (exact or flagged), the same as the original's:\n");
  std::printf("%-24s %-10s %8s %8s %9s %6s\n", "damage", "half", "returned", "level", "language", "names");
  for (int d = 0; d < 3; ++d) {
    for (int half = 0; half < 2; ++half) {
      const Counts& c = counts[{d, half}];
      std::printf("%-24s %-10s %8d %8d %9d %6d\n",
                  goodsfix::testing::HeaderDamageName(goodsfix::testing::kHeaderDamages[d]),
                  half == 0 ? "tuning" : "measuring", c.exact + c.flagged, c.sameVersion, c.sameLanguage,
                  c.sameNames);
    }
  }
  std::printf("\ninference: %d runs, %.3f s in all, slowest %.3f s\n", runs, total, slowest);
  return 0;
}
