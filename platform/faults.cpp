#include "platform/faults.h"

#include "platform/files.h"

namespace goodsfix::platform {

namespace {
thread_local FaultInjector* g_injector = nullptr;
}

void SetFaultInjector(FaultInjector* injector) { g_injector = injector; }
FaultInjector* CurrentFaultInjector() { return g_injector; }

int InjectedFault(std::string_view step, const std::string& path) {
  return g_injector ? g_injector->at(step, path) : 0;
}

void Checkpoint(std::string_view step, const std::string& path) {
  if (int fault = InjectedFault(step, path)) throw SystemError(fault, std::string(step), path);
}

}  // namespace goodsfix::platform
