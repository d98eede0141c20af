// pxtool with the fault seam, for the tests that end a real process at a
// chosen step of its work:
//
//   pxtool_seam STEP PATH NTH AFTER_STEP AFTER_PATH -- PXTOOL ARGUMENTS...
//
// runs pxtool with the given arguments and holds it the NTH time it reaches
// STEP on PATH (once it has reached AFTER_STEP on AFTER_PATH, unless that is
// "-"). When held it prints "held" on a line of its own and waits: to be
// killed, or (POSIX) for an interrupt, after which the run goes on and meets
// the interrupt at its next read or write.
#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include "platform/win32/windows_api.h"
#else
#include <unistd.h>
#endif

#include "cli/commands.h"
#include "platform/faults.h"
#include "platform/interrupt.h"
#include "tests/support/step_faults.h"

namespace {

// Prints "held" and waits: to be killed, or (POSIX) for an interrupt.
void Hold() {
  std::fputs("held\n", stdout);
  std::fflush(stdout);
#ifdef _WIN32
  ::Sleep(INFINITE);
#else
  while (!goodsfix::platform::InterruptRequested()) ::usleep(1000);
#endif
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 8 || std::string(argv[6]) != "--") {
    std::fputs("usage: pxtool_seam STEP PATH NTH AFTER_STEP AFTER_PATH -- PXTOOL ARGUMENTS...\n",
               stderr);
    return 2;
  }
  goodsfix::testing::StepFaults hold;
  hold.call(argv[1], argv[2], Hold, std::atoi(argv[3]));
  if (std::string(argv[4]) != "-") hold.after(argv[4], argv[5]);
  goodsfix::platform::ScopedFaultInjector scope(&hold);
  argv[6] = argv[0];
  return goodsfix::cli::RunPxtool(argc - 6, argv + 6);
}
