// Ctrl-C and the system's request to end the program, caught so that work
// in progress can clean up on the way out: once asked for, every read and
// write of a file throws Interrupted, the operations unwind through their
// clean-up (files they created are removed), and the program then ends as
// the request asked (EndAsInterrupted).
#pragma once

#include <stdexcept>

namespace goodsfix::platform {

class Interrupted : public std::runtime_error {
 public:
  Interrupted() : std::runtime_error("Interrupted") {}
};

// Catches Ctrl-C and the request to end (SIGINT, SIGTERM and SIGHUP on
// POSIX; the console's Ctrl-C, Ctrl-Break and close events on Windows).
void CatchInterrupts();
// True once an interrupt was caught.
bool InterruptRequested() noexcept;
// Throws Interrupted once an interrupt was caught.
void ThrowIfInterrupted();
// Ends the process the way the caught interrupt would have ended it.
[[noreturn]] void EndAsInterrupted();

}  // namespace goodsfix::platform
