// pxtool check: the verdict on every table in the named files and folders.
#include <cctype>
#include <iostream>
#include <string>

#include "cli/check_report.h"
#include "cli/commands.h"
#include "cli/progress_line.h"
#include "platform/console.h"
#include "platform/directory.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "tables/check.h"

namespace goodsfix::cli {

namespace {

const char kCheckUsage[] =
    "Usage: pxtool check [-r] [--json] PATH...\n"
    "\n"
    "Checks every table in the named files and folders (the *.db files of a folder,\n"
    "in any letter case; with -r those of its subfolders too) and prints one line\n"
    "for each: ok, damaged or unreadable, the path, and the reasons: header\n"
    "counters that disagree with the blocks, a broken or looping chain, blocks\n"
    "outside the chain holding records, rejected blocks and records, a .PX that\n"
    "does not match the table, blob values a missing or damaged .MB cannot give,\n"
    "encryption. A header the engine cannot read in front of data blocks that\n"
    "still read as a table's is damaged (\"header damaged: repair it with an\n"
    "intact table of the same structure\"); a file in which nothing reads as a\n"
    "table's is unreadable.\n"
    "\n"
    "  -r, --recursive  look into subfolders too\n"
    "  --json           one JSON document (UTF-8) instead of the lines\n"
    "\n"
    "Only reads, sharing every file with other programs. Exits with 0 when every\n"
    "table is ok, 1 when any is damaged or unreadable, 2 on a usage error. On a\n"
    "table over 50 MB a progress line is shown on standard error when it is a\n"
    "terminal.\n";

// Filled by ParseCheckArgs; paths keeps the order of the command line, which is also the order of
// the report.
struct CheckOptions {
  bool recursive = false;
  bool json = false;
  std::vector<std::string> paths;
};

// Returns -1 when the check should run; another value is the exit status, 0 after the help text or
// what UsageError gives. Options may stand before, between or after the paths, and "--" turns all
// later arguments into paths, so a folder named "-r" can still be checked.
int ParseCheckArgs(const Args& args, CheckOptions& options) {
  bool onlyPaths = false;
  for (const std::string& arg : args) {
    if (onlyPaths || arg.empty() || arg[0] != '-') {
      options.paths.push_back(arg);
    } else if (arg == "--") {
      onlyPaths = true;
    } else if (arg == "--help" || arg == "-h") {
      std::cout << kCheckUsage;
      return 0;
    } else if (arg == "-r" || arg == "--recursive") {
      options.recursive = true;
    } else if (arg == "--json") {
      options.json = true;
    } else {
      return UsageError("check: unknown option '" + arg + "'");
    }
  }
  if (options.paths.empty()) return UsageError("check: no file or folder named");
  return -1;
}

// The minimum of 4 asks for at least one character before the extension: "a.DB" passes, ".db" does
// not. The casts are needed because std::tolower is undefined for negative char values, which
// letters outside ASCII can have.
bool IsTableName(const std::string& name) {
  if (name.size() < 4 || name[name.size() - 3] != '.') return false;
  return std::tolower(static_cast<unsigned char>(name[name.size() - 2])) == 'd' &&
         std::tolower(static_cast<unsigned char>(name[name.size() - 1])) == 'b';
}

// Adds verdicts to the report as it meets the tables. A missing path or a folder that cannot be
// listed becomes an unreadable verdict of its own instead of ending the run, so the paths after it
// still get their turn and the exit status becomes 1.
class FolderWalk {
 public:
  FolderWalk(CheckReport& report, bool recursive) : report_(report), recursive_(recursive) {}

  // A file named directly is checked whatever its extension; the test for *.db applies to files
  // found by listing a folder.
  void path(const std::string& path) {
    if (platform::IsDirectory(path)) folder(path);
    else if (platform::FileExists(path)) report_.add(CheckTable(path));
    else report_.add({path, TableVerdict::Status::kUnreadable, {"no such file or folder"}});
  }

 private:
  // Reports the tables of this folder first and then, if asked, descends into its subfolders in
  // the order of the same listing.
  void folder(const std::string& path) {
    std::vector<platform::DirectoryEntry> entries;
    try {
      entries = platform::ListDirectory(path);
    } catch (const platform::SystemError& e) {
      report_.add({path, TableVerdict::Status::kUnreadable, {"the folder cannot be listed: " + e.systemText()}});
      return;
    }
    using Kind = platform::DirectoryEntry::Kind;
    for (const auto& entry : entries) {
      if (entry.kind != Kind::kFile || !IsTableName(entry.name)) continue;
      const std::string table = platform::JoinPath(path, entry.name);
      // Without an exact name the joined path may not lead to this file, so it is reported and not
      // opened.
      if (entry.exactName) report_.add(CheckTable(table));
      else report_.add({table, TableVerdict::Status::kUnreadable, {"the system's code page cannot spell the file's name"}});
    }
    if (!recursive_) return;
    for (const auto& entry : entries)
      if (entry.kind == Kind::kDirectory) folder(platform::JoinPath(path, entry.name));
  }

  CheckReport& report_;
  bool recursive_;
};

}  // namespace

int RunCheck(const Args& args) {
  CheckOptions options;
  if (const int status = ParseCheckArgs(args, options); status != -1) return status;
  // JSON is UTF-8, the lines are in the system's code page.
  std::ostream& out = options.json ? platform::Utf8StandardOutput() : std::cout;
  // The JSON report writes its opening text on construction, so the stream has to be settled
  // before this line.
  const auto report = options.json ? CheckReport::Json(out) : CheckReport::Text(out);
  {
    // The inner scope ends the progress line before finish() and the message below write anything.
    const ProgressLine progress;
    FolderWalk walk(*report, options.recursive);
    for (const auto& path : options.paths) walk.path(path);
  }
  report->finish();
  out.flush();
  // With no tables both failure counters are zero, so the exit status is still 0. The note goes to
  // standard error and leaves a JSON document on standard output intact.
  if (report->tables() == 0) std::cerr << "pxtool: check: no tables found\n";
  return report->exitStatus();
}

}  // namespace goodsfix::cli
