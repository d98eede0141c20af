// pxtool repair DAMAGED INTACT RESULT: the repair of the "Восстановить"
// button. The completion message goes to stdout, an error to stderr, with the
// full stop the window's error box would add.
#include <iostream>

#include "cli/commands.h"
#include "cli/progress_line.h"
#include "tables/error.h"
#include "tables/repair.h"

namespace goodsfix::cli {

namespace {

const char kRepairHelp[] =
    "Usage: pxtool repair DAMAGED INTACT RESULT\n"
    "\n"
    "Rebuilds the table DAMAGED, whose header is damaged, at RESULT: the first 300\n"
    "bytes of INTACT (a table of the same structure) are put before the rest of\n"
    "DAMAGED in a working copy \"Tmp_\" + RESULT's name, and every record the engine\n"
    "reads from it is copied into an emptied copy of INTACT. DAMAGED and INTACT are\n"
    "only read. An existing RESULT is replaced. Reading a table over 50 MB shows a\n"
    "progress line on standard error when it is a terminal.\n";

// The error box's rule: a full stop after a text whose last byte, unsigned,
// lies above the full stop's code.
std::string WithFullStop(std::string text) {
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

}  // namespace

int RunRepair(const Args& args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kRepairHelp;
    return 0;
  }
  if (args.size() != 3) return UsageError("'repair' takes three paths: DAMAGED INTACT RESULT");
  try {
    std::string completion;
    {
      const ProgressLine progress;  // erased before anything else is printed
      completion = Repair(args[0], args[1], args[2]);
    }
    std::cout << completion << "\n";
    return 0;
  } catch (const Error& e) {
    std::cerr << WithFullStop(e.what()) << "\n";
    return kExitFailure;
  }
}

}  // namespace goodsfix::cli
