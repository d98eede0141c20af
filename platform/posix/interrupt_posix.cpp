// POSIX interrupts: the handler only records the signal. It is installed
// without SA_RESTART, so a read or write waiting in the system returns
// EINTR and the file layer sees the request at once.
#include <signal.h>
#include <unistd.h>

#include <atomic>

#include "platform/interrupt.h"

namespace goodsfix::platform {

namespace {

std::atomic<int> g_signal{0};

extern "C" void OnInterrupt(int signal) { g_signal.store(signal); }

}  // namespace

void CatchInterrupts() {
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

bool InterruptRequested() noexcept { return g_signal.load() != 0; }

void ThrowIfInterrupted() {
  if (InterruptRequested()) throw Interrupted();
}

void EndAsInterrupted() {
  const int signal = g_signal.load();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
  ::_exit(128 + signal);
}

}  // namespace goodsfix::platform
