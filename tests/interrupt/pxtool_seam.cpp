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
#include <string_view>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "cli/commands.h"
#include "platform/faults.h"
#include "platform/interrupt.h"

namespace {

class HoldAt : public goodsfix::platform::FaultInjector {
 public:
  HoldAt(std::string step, std::string path, int nth, std::string after_step, std::string after_path)
      : step_(std::move(step)), path_(std::move(path)), nth_(nth),
        after_step_(std::move(after_step)), after_path_(std::move(after_path)),
        armed_(after_step_ == "-") {}

  int at(std::string_view step, const std::string& path) override {
    if (!armed_) {
      armed_ = step == after_step_ && path == after_path_;
      return 0;
    }
    if (step == step_ && path == path_ && ++seen_ == nth_) Hold();
    return 0;
  }

 private:
  static void Hold() {
    std::fputs("held\n", stdout);
    std::fflush(stdout);
#ifdef _WIN32
    ::Sleep(INFINITE);
#else
    while (!goodsfix::platform::InterruptRequested()) ::usleep(1000);
#endif
  }

  std::string step_, path_;
  int nth_;
  std::string after_step_, after_path_;
  bool armed_;
  int seen_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 8 || std::string(argv[6]) != "--") {
    std::fputs("usage: pxtool_seam STEP PATH NTH AFTER_STEP AFTER_PATH -- PXTOOL ARGUMENTS...\n",
               stderr);
    return 2;
  }
  HoldAt hold(argv[1], argv[2], std::atoi(argv[3]), argv[4], argv[5]);
  goodsfix::platform::ScopedFaultInjector scope(&hold);
  argv[6] = argv[0];
  return goodsfix::cli::RunPxtool(argc - 6, argv + 6);
}
