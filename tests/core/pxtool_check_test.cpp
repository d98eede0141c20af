// pxtool check over real folders: the sample corpus beside copies of one
// table damaged each in its own way. Every damaged copy is named with its
// own reason, every intact table is ok, and nothing is written.
#ifndef _WIN32  // runs pxtool through the POSIX shell

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "tests/core/pxtool_run.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace goodsfix {
namespace {

namespace fs = std::filesystem;
using testing::Pxtool;
using testing::ShellQuote;
using testing::TempDir;

// Runs pxtool check over folders and compares its status, text and JSON output with what is
// expected. The largest test builds a scratch copy of the corpus, adds copies of one table that
// are each damaged by a function from a list, and parses the printed lines into verdicts by path.
// It then matches each verdict against the damage list or the known exceptions. Order matters
// there: copy, damage, widen permissions, take the snapshot, run, compare. The other two tests use
// small folders of their own to pin exact output, exit codes and JSON escaping.
struct Verdict {
  std::string status;
  std::string reasons;
};

// The lines of check's text output, by path.
std::map<std::string, Verdict> Verdicts(const std::string& out) {
  std::map<std::string, Verdict> verdicts;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line)) {
    const std::string status = line.substr(0, line.find(' '));
    // The path starts at column 11, as the status is padded to 10 characters and followed by a
    // space: "ok" has 9 spaces after it, "unreadable" has 1. A line shorter than that makes substr
    // throw.
    std::string rest = line.substr(11);
    // The first ": " ends the path. An ok line has none, so colon is npos, the whole rest becomes
    // the path and the reasons stay empty.
    const std::size_t colon = rest.find(": ");
    verdicts[rest.substr(0, colon)] = {status, colon == std::string::npos ? "" : rest.substr(colon + 2)};
  }
  return verdicts;
}

// Copies the corpus's tables and companions (not the dumps) below to.
void CopyCorpus(const std::string& to) {
  const fs::path from = testing::SamplesDir();
  for (const auto& entry : fs::recursive_directory_iterator(from)) {
    // Rebases the entry: a/b.DB below the samples becomes a/b.DB below to. The iterator visits a
    // directory before its contents, so a subfolder exists before files are copied into it.
    const fs::path target = to / fs::relative(entry.path(), from);
    if (entry.is_directory()) fs::create_directories(target);
    else if (entry.path().extension() != ".tsv") fs::copy_file(entry.path(), target);
  }
}

void Patch(const std::string& path, std::uint64_t offset, const std::string& bytes) {
  // Opening for both in and out keeps the existing contents; out alone would truncate the file.
  // Only the given bytes are overwritten.
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(offset));
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// lekarstva: 605 records in 17 blocks of 2 KB after a 2 KB header, keyed,
// with its .PX and its memo texts in the .MB.
constexpr std::uint64_t kBlock = 2048;
// Blocks are numbered from 1: block 1 starts at 2048, right after the header, and block 5 at 2048
// + 4 * 2048 = 10240.
std::uint64_t BlockAt(int number) { return kBlock + (number - 1) * kBlock; }

// One way to damage a copy. apply gets the path without its extension, so it can reach the .DB,
// .MB and .PX alike.
struct Damage {
  std::string name;
  std::function<void(const std::string& stem)> apply;
  std::string reason;      // a part of the reasons given
  bool onlyReason;         // the start of the only reason
};

// The stale entry keeps a reference to dir, so dir must outlive the list and its copies. Byte
// strings holding zeros are given an explicit length, or they would end at the first zero. The
// numbers in the reasons follow from the damage: BC 02 is 0x2BC = 700, low byte first, and a cut
// that leaves 12 of 37 records loses 25.
std::vector<Damage> Damages(const TempDir& dir) {
  return {
      {"counters", [](const std::string& s) { Patch(s + ".DB", 0x06, std::string("\xBC\x02\0\0", 4)); },
       "records: header 700, file 605", true},
      {"link", [](const std::string& s) { Patch(s + ".DB", BlockAt(5), std::string("\x09\0", 2)); },
       "block chain broken: block 9 links back to block 8, not to 5", false},
      {"zeroed", [](const std::string& s) { Patch(s + ".DB", BlockAt(7), std::string(kBlock, '\0')); },
       "1 block rejected (zeroed-block): block 7: header and first record all zero bytes", false},
      {"cut", [](const std::string& s) { fs::resize_file(s + ".DB", BlockAt(10) + 700); },
       "25 records rejected (cut-by-file-end), the first: block 10 record 13: the file ends after 12 of its "
       "37 records", false},
      {"stale",
       [&dir](const std::string& s) {
         // The index is saved before the DELETE and put back after it, so it still describes 17
         // blocks and 605 records while the table is empty.
         fs::copy_file(s + ".PX", dir.file("old.PX"));
         ASSERT_EQ(Pxtool(dir, "exec " + ShellQuote("DELETE FROM \"" + s + ".DB\"")).status, 0);
         fs::copy_file(dir.file("old.PX"), s + ".PX", fs::copy_options::overwrite_existing);
       },
       "the .PX does not match the table (it lists 17 blocks with 605 records, the table has 0 blocks "
       "with 0 records)", true},
      {"zeromb", [](const std::string& s) { Patch(s + ".MB", 3 * 4096, std::string(4096, '\0')); },
       "1 blob value cannot be read from the .MB (the first, field opisanie of record 5 in block 1: "
       "blob points at a BLOB file block of type 0)", true},
  };
}

// Every file below folder with its bytes and modification time.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  // The time exposes a rewrite with identical bytes, and comparing whole maps exposes files added
  // or removed.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files[entry.path().string()] = testing::ReadFileBytes(entry.path().string()) + "@" +
                                     std::to_string(entry.last_write_time().time_since_epoch().count());
  return files;
}

TEST(PxtoolCheckTest, NamesExactlyTheDamagedCopiesWithTheirReasons) {
  GOODSFIX_REQUIRE_SAMPLES();
  GOODSFIX_REQUIRE_PXTOOL();
  TempDir dir;
  const std::string corpus = dir.file("db");
  CopyCorpus(corpus);
  const std::string source = testing::SamplesDir() + "/delphi-db-samples/lekarstva";
  std::map<std::string, Damage> expected;
  for (const Damage& damage : Damages(dir)) {
    const std::string stem = corpus + "/damaged/" + damage.name;
    fs::create_directories(corpus + "/damaged");
    // All three files share one stem, so each copy starts as a complete table with its own index
    // and memo file.
    for (const char* ext : {".DB", ".MB", ".PX"}) fs::copy_file(source + ext, stem + ext);
    damage.apply(stem);
    // Keyed by the full .DB path, the form in which check prints it for the lookup below.
    expected[stem + ".DB"] = damage;
  }
  // copy_file carries permissions over from the source. With owner write added, a read-only sample
  // cannot hide an attempt by check to write.
  for (const auto& entry : fs::recursive_directory_iterator(corpus))
    fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
  // Taken after all the damage is done, so a difference later can only come from the run.
  const auto before = Snapshot(corpus);

  const auto run = Pxtool(dir, "check -r " + ShellQuote(corpus));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
  const auto verdicts = Verdicts(run.out);
  // Together with the lookups below, this rules out extra lines, such as a companion file reported
  // as a table.
  EXPECT_EQ(verdicts.size(), testing::SampleTables().size() + expected.size());
  for (const auto& [path, verdict] : verdicts) {
    SCOPED_TRACE(path + ": " + verdict.status + ": " + verdict.reasons);
    const std::string relative = fs::relative(path, corpus).string();
    if (const auto it = expected.find(path); it != expected.end()) {
      EXPECT_EQ(verdict.status, "damaged");
      if (it->second.onlyReason) {
        // rfind with position 0 is a prefix test. No "; " in the text then means that no second
        // reason follows.
        EXPECT_EQ(verdict.reasons.rfind(it->second.reason, 0), 0u);
        EXPECT_EQ(verdict.reasons.find("; "), std::string::npos);
      } else {
        EXPECT_NE(verdict.reasons.find(it->second.reason), std::string::npos);
      }
      if (it->first.find("link") != std::string::npos) {
        EXPECT_EQ(verdict.reasons.find(".PX"), std::string::npos);  // the blocks themselves are intact
      }
    } else if (relative.rfind("paradoxdriver/encrypt/", 0) == 0) {
      EXPECT_EQ(verdict.status, "unreadable");
      EXPECT_EQ(verdict.reasons, "encrypted (password protected)");
    } else if (relative == "paradoxreader-java/MEMBRE.DB") {
      // Its .MB is not in the corpus: 8 values cannot be read.
      EXPECT_EQ(verdict.status, "damaged");
      EXPECT_EQ(verdict.reasons, "the .MB is missing: 8 blob values cannot be read");
    } else {
      EXPECT_EQ(verdict.status, "ok");
    }
  }
  // The loop above sees only paths that check printed; this catches a damaged copy it left out.
  for (const auto& [path, damage] : expected) EXPECT_EQ(verdicts.count(path), 1u) << path;
  // A plain == inside EXPECT_TRUE keeps a failure from printing the bytes of every file.
  EXPECT_TRUE(Snapshot(corpus) == before) << "check changed a file";
}

// Three copies of one intact table show how files are picked: in a folder .DB and .db count but
// .txt does not, while a file named directly is checked whatever its extension. Subfolders need
// -r.
TEST(PxtoolCheckTest, FoldersSubfoldersNamedFilesAndUsage) {
  GOODSFIX_REQUIRE_SAMPLES();
  GOODSFIX_REQUIRE_PXTOOL();
  TempDir dir;
  const std::string samples = testing::SamplesDir();
  fs::create_directories(dir.file("top/sub"));
  dir.copy(samples + "/delphi-diary/DIARY.DB", "top/a.DB");
  dir.copy(samples + "/delphi-diary/DIARY.DB", "top/sub/b.db");
  dir.copy(samples + "/delphi-diary/DIARY.DB", "top/notes.txt");
  const std::string top = dir.file("top");
  struct Case {
    std::string args;
    int status;
    std::string out;
  } cases[] = {
      {"check " + ShellQuote(top), 0, "ok         " + top + "/a.DB\n"},
      {"check -r " + ShellQuote(top), 0, "ok         " + top + "/a.DB\nok         " + top + "/sub/b.db\n"},
      {"check " + ShellQuote(top + "/notes.txt"), 0, "ok         " + top + "/notes.txt\n"},
      {"check " + ShellQuote(top + "/none.db"), 1, "unreadable " + top + "/none.db: no such file or folder\n"},
      {"check --json " + ShellQuote(top), 0,
       "{\"tables\": [\n  {\"path\": \"" + top + "/a.DB\", \"status\": \"ok\", \"reasons\": []}\n], "
       "\"ok\": 1, \"damaged\": 0, \"unreadable\": 0}\n"},
      {"check", 2, ""},
      {"check --bogus " + ShellQuote(top), 2, ""},
  };
  // Standard error is not compared, so the wording of the usage messages is left open.
  for (const Case& c : cases) {
    const auto run = Pxtool(dir, c.args);
    EXPECT_EQ(run.status, c.status) << c.args;
    EXPECT_EQ(run.out, c.out) << c.args;
  }
}

TEST(PxtoolCheckTest, JsonEscapesAndReportsUnreadableTables) {
  GOODSFIX_REQUIRE_PXTOOL();
  TempDir dir;
  fs::create_directories(dir.file("a\"b"));
  // A hundred x characters are no table, so the file is reported as unreadable, which alone makes
  // the status 1.
  testing::WriteFileBytes(dir.file("a\"b/x\\y.db"), std::string(100, 'x'));
  const auto run = Pxtool(dir, "check --json " + ShellQuote(dir.file("a\"b")));
  EXPECT_EQ(run.status, 1);
  // The quote in the folder name and the backslash in the file name must each gain a backslash in
  // JSON. dir.path() is inserted as it is, so the temporary path itself must need no escaping.
  EXPECT_NE(run.out.find("\"path\": \"" + dir.path() + "/a\\\"b/x\\\\y.db\", \"status\": \"unreadable\""),
            std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\"ok\": 0, \"damaged\": 0, \"unreadable\": 1}"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace goodsfix

#endif  // _WIN32
