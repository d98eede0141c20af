/*
 * Keeps the calling thread's fault injector and read faults, and answers from them whether a step
 * or read should fail, with 0 meaning go ahead; Checkpoint turns any other answer into a
 * SystemError.
 */
#include "platform/faults.h"

#include "platform/files.h"
#include "platform/read_faults.h"

namespace goodsfix::platform {

namespace {
thread_local FaultInjector* g_injector = nullptr;
thread_local ReadFaults* g_readFaults = nullptr;
}

int InjectedReadFault(const std::string& path, std::uint64_t offset, std::size_t n) {
  return g_readFaults ? g_readFaults->at(path, offset, n) : 0;
}

ScopedReadFaults::ScopedReadFaults(ReadFaults* faults) { g_readFaults = faults; }
// Clears the pointer instead of restoring an earlier one, so these scopes must not be nested.
ScopedReadFaults::~ScopedReadFaults() { g_readFaults = nullptr; }

void SetFaultInjector(FaultInjector* injector) { g_injector = injector; }
FaultInjector* CurrentFaultInjector() { return g_injector; }

int InjectedFault(std::string_view step, const std::string& path) {
  return g_injector ? g_injector->at(step, path) : 0;
}

void Checkpoint(std::string_view step, const std::string& path) {
  if (int fault = InjectedFault(step, path)) throw SystemError(fault, std::string(step), path);
}

}  // namespace goodsfix::platform
