// A seam for tests: lets a test make the Nth write, or the open of a given
// file, fail as the system would. Production code never installs one.
#pragma once

#include <cstddef>
#include <string>

namespace goodsfix::platform {

class FaultInjector {
 public:
  virtual ~FaultInjector() = default;
  // Returns 0 to let the write go ahead, or a system error code to fail it.
  // bytes is the size of the write about to happen.
  virtual int beforeWrite(const std::string& path, std::size_t bytes) {
    (void)path;
    (void)bytes;
    return 0;
  }
  // Returns 0 to let the open go ahead, or a system error code to fail it.
  virtual int beforeOpen(const std::string& path) {
    (void)path;
    return 0;
  }
};

// Installs injector for the calling thread (nullptr removes it). The caller
// keeps ownership and must remove it before it is destroyed.
void SetFaultInjector(FaultInjector* injector);
FaultInjector* CurrentFaultInjector();

// What the current injector says of an open (or delete) of path, or of a
// write of bytes to it: 0 to go ahead, else the system error code to fail
// with. 0 when no injector is installed.
int InjectedOpenFault(const std::string& path);
int InjectedWriteFault(const std::string& path, std::size_t bytes);

// Installs an injector for the lifetime of this object.
class ScopedFaultInjector {
 public:
  explicit ScopedFaultInjector(FaultInjector* injector) { SetFaultInjector(injector); }
  ~ScopedFaultInjector() { SetFaultInjector(nullptr); }
  ScopedFaultInjector(const ScopedFaultInjector&) = delete;
  ScopedFaultInjector& operator=(const ScopedFaultInjector&) = delete;
};

}  // namespace goodsfix::platform
