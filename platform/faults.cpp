#include "platform/faults.h"

namespace goodsfix::platform {

namespace {
thread_local FaultInjector* g_injector = nullptr;
}

void SetFaultInjector(FaultInjector* injector) { g_injector = injector; }
FaultInjector* CurrentFaultInjector() { return g_injector; }

int InjectedOpenFault(const std::string& path) {
  return g_injector ? g_injector->beforeOpen(path) : 0;
}

int InjectedWriteFault(const std::string& path, std::size_t bytes) {
  return g_injector ? g_injector->beforeWrite(path, bytes) : 0;
}

}  // namespace goodsfix::platform
