// Windows interrupts: the console runs the handler on a thread of its own;
// it only records the event, and the file layer sees it at the next read or
// write.
#include "platform/win32/windows_api.h"

#include <atomic>

#include "platform/interrupt.h"

namespace goodsfix::platform {

namespace {

std::atomic<bool> g_requested{false};

BOOL WINAPI OnConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
      g_requested.store(true);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void CatchInterrupts() { ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE); }

bool InterruptRequested() noexcept { return g_requested.load(); }

void ThrowIfInterrupted() {
  if (InterruptRequested()) throw Interrupted();
}

void EndAsInterrupted() { ::ExitProcess(STATUS_CONTROL_C_EXIT); }

}  // namespace goodsfix::platform
