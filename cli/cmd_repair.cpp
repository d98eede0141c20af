// pxtool repair [--report FILE] DAMAGED INTACT RESULT: the repair of the
// "Восстановить" button. The completion message goes to stdout, an error to
// stderr, with the full stop the window's error box would add; --report
// writes the salvage report as JSON (salvage_json.h) after a repair that
// completed.
#include <fstream>
#include <iostream>
#include <optional>

#include "cli/commands.h"
#include "cli/progress_line.h"
#include "cli/salvage_json.h"
#include "platform/files.h"
#include "tables/error.h"
#include "tables/format/file_names.h"
#include "tables/repair.h"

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
    "                 offset, reason and raw bytes in hex) to FILE as JSON\n";

// The report may not land on a file the repair reads or writes.
bool ReportNamesATable(const std::string& report, const Args& tables) {
  for (const std::string& table : tables) {
    for (const std::string& file : {table, format::BlobFilePath(table)})
      if (platform::SameFile(report, file)) return true;
  }
  return false;
}

bool WriteReport(const std::string& path, const Args& tables, const engine::SalvageReport& salvage) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  WriteSalvageJson({tables[0], tables[1], tables[2]}, salvage, out);
  out.close();
  if (out) return true;
  std::cerr << "pxtool: cannot write the report " << path << "\n";
  return false;
}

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
  if (!report.empty() && ReportNamesATable(report, tables))
    return UsageError("the report " + report + " would overwrite a table of the repair");
  try {
    std::optional<RepairOutcome> outcome;
    {
      const ProgressLine progress;  // erased before anything else is printed
      outcome.emplace(RepairTable(tables[0], tables[1], tables[2]));
    }
    std::cout << outcome->message << "\n";
    if (!report.empty() && !WriteReport(report, tables, outcome->salvage)) return kExitFailure;
    return 0;
  } catch (const Error& e) {
    std::cerr << WithFullStop(e.what()) << "\n";
    return kExitFailure;
  }
}

}  // namespace goodsfix::cli
