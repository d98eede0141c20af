// The subcommands of pxtool. Each takes the arguments after its own name,
// writes its output to stdout and its errors to stderr, and returns the exit
// status.
#pragma once

#include <string>
#include <vector>

namespace goodsfix::cli {

using Args = std::vector<std::string>;

int RunInfo(const Args& args);
int RunDump(const Args& args);
int RunExec(const Args& args);
int RunTest(const Args& args);
int RunRepair(const Args& args);
int RunCheck(const Args& args);

// The whole program: the command line as main() gets it; returns the exit
// status (or ends the process as an interrupt asks).
int RunPxtool(int argc, char** argv);

// Prints "pxtool: <message>" to stderr and returns the usage-error status.
int UsageError(const std::string& message);

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

}  // namespace goodsfix::cli
