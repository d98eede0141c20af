// A seam for tests: production code names the steps of its work where a test
// may step in, and a test's injector can fail a step as the system would, or
// hold the run there (to run something else meanwhile, or to end the
// process at that very point). Production code never installs an injector.
//
// A step is a name and the file it concerns. The platform layer names each
// call on a file (the step:: names below, with the path as given to it);
// operations name their own steps where no single system call marks them.
// Tests address a step by its name and file, never by counting calls.
#pragma once

#include <string>
#include <string_view>

namespace goodsfix::platform {

namespace step {
inline constexpr std::string_view kOpen = "open";        // an existing file opened
inline constexpr std::string_view kCreate = "create";    // a file created
inline constexpr std::string_view kWrite = "write";      // bytes written to a file
inline constexpr std::string_view kRename = "rename";    // a file renamed (path: its old name)
inline constexpr std::string_view kDelete = "delete";    // a file deleted
inline constexpr std::string_view kSync = "sync";        // a file or folder flushed to the disk
}  // namespace step

class FaultInjector {
 public:
  virtual ~FaultInjector() = default;
  // Called as the run reaches step on path. Returns 0 to let the step go
  // ahead, or a system error code to fail it; may hold the run before it
  // returns.
  virtual int at(std::string_view step, const std::string& path) = 0;
};

// Installs injector for the calling thread (nullptr removes it). The caller
// keeps ownership and must remove it before it is destroyed.
void SetFaultInjector(FaultInjector* injector);
FaultInjector* CurrentFaultInjector();

// What the current injector says of step on path: 0 to go ahead (always 0
// without an injector), else the system error code to fail with.
int InjectedFault(std::string_view step, const std::string& path);

// Marks a step: throws SystemError(code, step, path) when the injector fails
// it.
void Checkpoint(std::string_view step, const std::string& path);

// Installs an injector for the lifetime of this object.
class ScopedFaultInjector {
 public:
  explicit ScopedFaultInjector(FaultInjector* injector) { SetFaultInjector(injector); }
  ~ScopedFaultInjector() { SetFaultInjector(nullptr); }
  ScopedFaultInjector(const ScopedFaultInjector&) = delete;
  ScopedFaultInjector& operator=(const ScopedFaultInjector&) = delete;
};

}  // namespace goodsfix::platform
