// pxtool exec: runs one statement that changes a table, through the same
// query object and parser the window's operations use.
#include <iostream>

#include "cli/commands.h"
#include "cli/progress_line.h"
#include "tables/engine/query.h"

namespace goodsfix::cli {

namespace {

const char kExecUsage[] =
    "Usage: pxtool exec STATEMENT\n"
    "\n"
    "Runs STATEMENT, one of\n"
    "  DELETE FROM \"TABLE\"\n"
    "      remove every record of TABLE\n"
    "  INSERT INTO \"TABLE\" SELECT * FROM \"SOURCE\"\n"
    "      append every record read from SOURCE\n"
    "with the table engine. Prints nothing on success; on failure prints the\n"
    "engine's message and exits with status 1. Reading a table over 50 MB shows a\n"
    "progress line on standard error when it is a terminal.\n";

}  // namespace

int RunExec(const Args& args) {
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << kExecUsage;
    return 0;
  }
  if (args.size() != 1) return UsageError("'exec' takes one statement (quote it)");
  const ProgressLine progress;
  engine::Query query;
  query.setSql(args[0]);
  query.execSql();
  return 0;
}

}  // namespace goodsfix::cli
