#include "platform/faults.h"

namespace goodsfix::platform {

namespace {
thread_local FaultInjector* g_injector = nullptr;
}

void SetFaultInjector(FaultInjector* injector) { g_injector = injector; }
FaultInjector* CurrentFaultInjector() { return g_injector; }

}  // namespace goodsfix::platform
