// pxtool repair [--report FILE] DAMAGED INTACT RESULT: the repair of the
// "Восстановить" button. The completion message goes to stdout, an error to
// stderr, with the full stop the window's error box would add; --report
// writes the salvage report as JSON (salvage_json.h) after a repair that
// completed. A report path that names a file of the repair, or no regular
// file, is refused before the repair starts.
#include <cstdint>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "cli/commands.h"
#include "cli/progress_line.h"
#include "cli/salvage_json.h"
#include "platform/files.h"
#include "tables/engine/replacement_file.h"
#include "tables/error.h"
#include "tables/format/bytes.h"
#include "tables/repair.h"
#include "tables/repair_names.h"

namespace goodsfix::cli {

namespace {

const char kRepairHelp[] =
    "Usage: pxtool repair [--report FILE] DAMAGED INTACT RESULT\n"
    "\n"
    "Rebuilds the table DAMAGED, whose header is damaged, at RESULT: the first 300\n"
    "bytes of INTACT (a table of the same structure) are put before the rest of\n"
    "DAMAGED in a working copy \"Tmp_\" + RESULT's name, and every record the engine\n"
    "reads from it is copied into an emptied copy of INTACT. DAMAGED and INTACT are\n"
    "only read. An existing RESULT is replaced. Reading a table over 50 MB shows a\n"
    "progress line on standard error when it is a terminal.\n"
    "\n"
    "  --report FILE  also write what the copy left out, kept with doubt or set\n"
    "                 aside (counts, then each block or record with its file\n"
    "                 offset, reason and raw bytes in hex) to FILE as JSON; FILE\n"
    "                 may be no file of the repair's tables, and is replaced in\n"
    "                 one step\n";

// The report is written like every file of ours: never over a file of the
// repair, never into a pipe or a device, and in one step (a file built
// beside it and renamed over it). All of this is settled before the repair
// starts; the file beside it is removed however the run ends.
class ReportFile {
 public:
  // An empty problem() when the report can be written.
  ReportFile(const std::string& path, const Args& tables) : path_(path) {
    if (NamesAFileOfTheRepair(NameRepairFiles(tables[0], tables[1], tables[2]), path)) {
      problem_ = "the report " + path + " would overwrite a file of the repair";
      return;
    }
    if (const int reason = platform::NotAFileReason(path)) {
      problem_ = "the report " + path + " cannot be written: " +
                 (reason == platform::kNotRegularFile ? std::string("not a regular file")
                                                      : platform::SystemErrorText(reason));
      return;
    }
    try {
      file_ = std::make_unique<engine::ReplacementFile>(path);
    } catch (const platform::SystemError& e) {
      problem_ = "the report " + path + " cannot be written: " + e.systemText();
    }
  }

  const std::string& problem() const { return problem_; }

  bool write(const Args& tables, const RepairOutcome& outcome) {
    std::ostringstream out;
    WriteSalvageJson({tables[0], tables[1], tables[2]}, outcome.salvage, out, outcome.headerFromIntact);
    const std::string text = out.str();
    try {
      file_->append(format::Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
      file_->finish();
      file_->install();
      return true;
    } catch (const platform::SystemError& e) {
      std::cerr << "pxtool: cannot write the report " << path_ << ": " << e.systemText() << "\n";
      return false;
    }
  }

 private:
  std::string path_;
  std::string problem_;
  std::unique_ptr<engine::ReplacementFile> file_;
};

}  // namespace

int RunRepair(const Args& args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kRepairHelp;
    return 0;
  }
  Args tables = args;
  std::string report;
  if (tables.size() >= 2 && tables[0] == "--report") {
    report = tables[1];
    tables.erase(tables.begin(), tables.begin() + 2);
  }
  if (tables.size() != 3) return UsageError("'repair' takes three paths: DAMAGED INTACT RESULT");
  std::unique_ptr<ReportFile> reportFile;
  if (!report.empty()) {
    reportFile = std::make_unique<ReportFile>(report, tables);
    if (!reportFile->problem().empty()) return UsageError(reportFile->problem());
  }
  try {
    std::optional<RepairOutcome> outcome;
    {
      const ProgressLine progress;  // erased before anything else is printed
      outcome.emplace(RepairTable(tables[0], tables[1], tables[2]));
    }
    std::cout << outcome->message << "\n";
    if (reportFile && !reportFile->write(tables, *outcome)) return kExitFailure;
    return 0;
  } catch (const Error& e) {
    std::cerr << WithFullStop(e.what()) << "\n";
    return kExitFailure;
  }
}

}  // namespace goodsfix::cli
