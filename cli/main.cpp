// pxtool: the table engine, the table test and the repair from the command
// line. The program's entry (pxtool.cpp) runs RunPxtool.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>

#include "cli/commands.h"
#include "platform/console.h"
#include "platform/interrupt.h"
#include "tables/engine_shutdown.h"

namespace {

// Every line fits an 80-column console with room to spare, so nothing wraps
// mid-word.
const char kUsage[] =
    "Usage: pxtool COMMAND [ARGS]\n"
    "\n"
    "Commands:\n"
    "  info TABLE         the header in readable form, with every inconsistency\n"
    "  dump [--csv] [--encoding CP] [--bom | --no-bom] TABLE\n"
    "                     every record the engine reads, one per line\n"
    "  exec STATEMENT     run DELETE FROM \"T\" or INSERT INTO \"T\" SELECT * FROM \"S\"\n"
    "  test TABLE         check that the table opens, as the window's test\n"
    "                     buttons do\n"
    "  repair [--report FILE] DAMAGED INTACT RESULT\n"
    "                     rebuild a table whose header is damaged\n"
    "  check [-r] [--json] PATH...\n"
    "                     ok, damaged or unreadable: every table in the files\n"
    "                     and folders\n"
    "\n"
    "pxtool COMMAND --help shows the command's own options.\n";

}  // namespace

namespace goodsfix::cli {

int UsageError(const std::string& message) {
  std::cerr << "pxtool: " << message << "\n" << "Try 'pxtool --help'.\n";
  return kExitUsage;
}

}  // namespace goodsfix::cli

int goodsfix::cli::RunPxtool(int argc, char** argv) {
  using namespace goodsfix::cli;
  // On a Windows console the text goes as the console's own: Russian shows
  // right whatever the console's code page, which is left as it is.
  goodsfix::platform::UseConsoleText();
  // Ctrl-C and a request to end stop the work at its next read or write;
  // it unwinds, removing every file it made, before the program ends.
  goodsfix::platform::CatchInterrupts();
  if (argc < 2) {
    std::cerr << kUsage;
    return kExitUsage;
  }
  const std::string command = argv[1];
  const Args args(argv + 2, argv + argc);
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << kUsage;
    return 0;
  }
  int status = kExitUsage;
  try {
    if (command == "info") status = RunInfo(args);
    else if (command == "dump") status = RunDump(args);
    else if (command == "exec") status = RunExec(args);
    else if (command == "test") status = RunTest(args);
    else if (command == "repair") status = RunRepair(args);
    else if (command == "check") status = RunCheck(args);
    else status = UsageError("unknown command '" + command + "'");
  } catch (const goodsfix::platform::Interrupted&) {
    goodsfix::ShutdownEngine();
    goodsfix::platform::EndAsInterrupted();
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    status = kExitFailure;
  }
  goodsfix::ShutdownEngine();
  return status;
}
