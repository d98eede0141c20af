// How well the structure of a table is rebuilt from the damaged file itself,
// on the corpus of real tables.
//
//   structure_bench [SAMPLES_DIR] [-v | -vv] [-only PART]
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
// or what differs, and the structure inferred (-vv: with every item left
// undetermined, every doubt, choice and piece of evidence); -only PART looks only at the
// tables whose path holds PART.
//
// A second table measures the records: the damaged copy is repaired as
// `pxtool repair DAMAGED RESULT` repairs it (no intact table), and the
// result's records, in the dump's text form, are compared with the pxlib dump
// of the original (*.pxlib.tsv; field names play no part). A value pxlib is
// known to misread (the read oracle test lists them) is taken from our own
// reading of the intact original instead; the count of such values is
// printed. Records are compared as a whole, in any order (a table rebuilt
// without its key gives them in the file's order).
//   identical  every record comes back as in the dump, no more, no fewer
//              ("of them flagged": the repair still warned of a doubt or loss)
//   partly     not all identical, and the repair says so: records lost or in
//              doubt, or the structure flagged
//   refused    the repair refused (nothing written)
//   WRONG      records differ and the repair reports a whole, sound copy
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

#include "cli/record_text.h"
#include "platform/files.h"
#include "tables/engine/table_reader.h"
#include "tables/format/field_type.h"
#include "tables/repair.h"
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

// The record lines of the table's pxlib dump.
std::vector<std::string> DumpLines(const fs::path& table) {
  fs::path tsv = table;
  tsv.replace_extension(".pxlib.tsv");
  std::ifstream in(tsv);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
}

// Every record of the table as our engine reads it, in the dump's form.
std::vector<std::string> OurLines(const std::string& table) {
  goodsfix::engine::TableReader reader(table);
  goodsfix::engine::RecordView record;
  std::vector<std::string> lines;
  while (reader.next(&record)) lines.push_back(goodsfix::cli::DumpRecordLine(reader, record.bytes));
  return lines;
}

std::vector<std::string> Columns(const std::string& line) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
    parts.push_back(line.substr(start, tab - start));
  parts.push_back(line.substr(start));
  return parts;
}

// The records expected back: pxlib's dump lines, where our reading of the
// intact original differs in a value (pxlib's known faults) with ours.
// excused counts the values taken from ours.
std::vector<std::string> ExpectedLines(const fs::path& table, std::size_t* excused) {
  std::vector<std::string> expected = DumpLines(table);
  std::vector<std::string> ours;
  try {
    ours = OurLines(table.string());
  } catch (const std::exception&) {
    return expected;  // encrypted: pxlib's dump alone
  }
  if (ours.size() != expected.size()) return expected;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] == ours[i]) continue;
    const std::vector<std::string> a = Columns(expected[i]), b = Columns(ours[i]);
    if (a.size() != b.size()) continue;
    std::string line;
    for (std::size_t c = 0; c < a.size(); ++c) {
      if (a[c] != b[c]) ++*excused;
      line += (c ? "\t" : "") + b[c];
    }
    expected[i] = line;
  }
  return expected;
}

enum class RecordsVerdict { kIdentical, kPartly, kRefused, kWrong };

struct RecordsJudgement {
  RecordsVerdict verdict = RecordsVerdict::kRefused;
  bool flagged = false;  // the repair warned of a doubt or a loss
  std::string why;       // what the repair said, or what differs
};

// Repairs the damaged copy without an intact table into dir/out and judges
// its records against the expected ones.
RecordsJudgement JudgeRecords(const std::string& damaged, const fs::path& dir, std::vector<std::string> expected) {
  RecordsJudgement j;
  const fs::path out = dir / "out";
  fs::create_directories(out);
  const std::string result = (out / "result.db").string();
  goodsfix::RepairOutcome outcome;
  try {
    outcome = goodsfix::RepairWithoutIntact(damaged, result);
  } catch (const std::exception& e) {
    j.why = e.what();
    const std::size_t line = j.why.find('\n');
    if (line != std::string::npos) j.why.resize(line);
    return j;
  }
  j.flagged = outcome.result() != goodsfix::RepairResult::kWhole;
  std::vector<std::string> got;
  try {
    got = OurLines(result);
  } catch (const std::exception& e) {
    j.verdict = RecordsVerdict::kWrong;
    j.why = std::string("the result does not read: ") + e.what();
    return j;
  }
  std::sort(got.begin(), got.end());
  std::sort(expected.begin(), expected.end());
  if (got == expected) {
    j.verdict = RecordsVerdict::kIdentical;
    return j;
  }
  std::vector<std::string> missing;
  std::set_difference(expected.begin(), expected.end(), got.begin(), got.end(), std::back_inserter(missing));
  j.why = std::to_string(got.size()) + " records of " + std::to_string(expected.size()) + ", " +
          std::to_string(missing.size()) + " not as in the dump";
  if (!missing.empty()) j.why += " (first: " + missing.front().substr(0, 80) + ")";
  j.verdict = j.flagged ? RecordsVerdict::kPartly : RecordsVerdict::kWrong;
  return j;
}

const char* RecordsVerdictName(RecordsVerdict verdict) {
  switch (verdict) {
    case RecordsVerdict::kIdentical: return "identical";
    case RecordsVerdict::kPartly: return "partly";
    case RecordsVerdict::kRefused: return "refused";
    case RecordsVerdict::kWrong: return "WRONG";
  }
  return "?";
}

struct RecordCounts {
  int tables = 0, identical = 0, identicalFlagged = 0, partly = 0, refused = 0, wrong = 0;
};

struct Counts {
  int tables = 0, exact = 0, flagged = 0, refused = 0, wrong = 0;
  int strictExact = 0, strictRefused = 0;
  int sameVersion = 0, sameLanguage = 0, sameNames = 0;  // of exact and flagged
  int wrongName = 0;  // of exact and flagged: some field named otherwise than in the original
};

}  // namespace

int main(int argc, char** argv) {
  std::string root;
  bool verbose = false;
  bool everything = false;  // -vv: every undetermined item, doubt, choice and piece of evidence
  std::string only;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "-v") verbose = true;
    else if (arg == "-vv") verbose = everything = true;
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
  std::map<std::pair<int, int>, RecordCounts> recordCounts;
  std::size_t excused = 0;
  double slowest = 0, total = 0;
  int runs = 0;
  const std::string temp = goodsfix::platform::MakeTempDirectory("structure_bench");
  for (std::size_t index = 0; index < tables.size(); ++index) {
    const fs::path table = fs::path(root) / tables[index];
    if (DumpedRecords(table) == 0) continue;
    if (!only.empty() && tables[index].find(only) == std::string::npos) continue;
    const int half = static_cast<int>(index % 2);
    std::size_t excusedHere = 0;
    const std::vector<std::string> expected = ExpectedLines(table, &excusedHere);
    excused += excusedHere;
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
        c.wrongName += j.wrongName;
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
        if (j.wrongName) std::cout << " {a name not the original's}";
        std::printf(" (%.3f s)\n", seconds);
        if (inference.structure) std::cout << "    " << StructureText(*inference.structure) << "\n";
        if (everything) {
          for (const auto* list : {&inference.undetermined, &inference.doubts, &inference.choices, &inference.evidence})
            for (const std::string& line : *list) std::cout << "      " << line << "\n";
        }
      }
      const RecordsJudgement r = JudgeRecords(damaged, dir, expected);
      RecordCounts& rc = recordCounts[{d, half}];
      ++rc.tables;
      switch (r.verdict) {
        case RecordsVerdict::kIdentical: ++rc.identical, rc.identicalFlagged += r.flagged; break;
        case RecordsVerdict::kPartly: ++rc.partly; break;
        case RecordsVerdict::kRefused: ++rc.refused; break;
        case RecordsVerdict::kWrong: ++rc.wrong; break;
      }
      if (verbose) {
        std::cout << "    records " << RecordsVerdictName(r.verdict) << (r.flagged ? " (flagged)" : "");
        if (!r.why.empty()) std::cout << ": " << r.why;
        std::cout << "\n";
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
  std::printf("%-24s %-10s %8s %8s %9s %6s %11s\n", "damage", "half", "returned", "level", "language", "names",
              "wrong name");
  for (int d = 0; d < 3; ++d) {
    for (int half = 0; half < 2; ++half) {
      const Counts& c = counts[{d, half}];
      std::printf("%-24s %-10s %8d %8d %9d %6d %11d\n",
                  goodsfix::testing::HeaderDamageName(goodsfix::testing::kHeaderDamages[d]),
                  half == 0 ? "tuning" : "measuring", c.exact + c.flagged, c.sameVersion, c.sameLanguage,
                  c.sameNames, c.wrongName);
    }
  }
  std::printf("\nRecords after the repair without an intact table, against the pxlib dump of the original\n"
              "(%zu values pxlib misreads taken from our reading of the original):\n", excused);
  std::printf("%-24s %-10s %6s %10s %8s %7s %8s %6s\n", "damage", "half", "tables", "identical", "(flagged)", "partly",
              "refused", "WRONG");
  for (int d = 0; d < 3; ++d) {
    for (int half = 0; half < 2; ++half) {
      const RecordCounts& c = recordCounts[{d, half}];
      std::printf("%-24s %-10s %6d %4d (%3.0f%%) %8d %7d %8d %6d\n",
                  goodsfix::testing::HeaderDamageName(goodsfix::testing::kHeaderDamages[d]),
                  half == 0 ? "tuning" : "measuring", c.tables, c.identical,
                  c.tables ? 100.0 * c.identical / c.tables : 0.0, c.identicalFlagged, c.partly, c.refused, c.wrong);
    }
  }
  std::printf("\ninference: %d runs, %.3f s in all, slowest %.3f s\n", runs, total, slowest);
  return 0;
}
