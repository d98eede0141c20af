// A seam for tests: a positioned read of a file fails at the offsets a test
// names, as a read of a sector the disk cannot give fails. Production code
// never installs one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace goodsfix::platform {

class ReadFaults {
 public:
  virtual ~ReadFaults() = default;
  // Called before n bytes of path are read at offset. Returns 0 to let the
  // read go ahead, or the system error code to fail it with.
  virtual int at(const std::string& path, std::uint64_t offset, std::size_t n) = 0;
};

// What the calling thread's read faults say of a read; 0 without any.
int InjectedReadFault(const std::string& path, std::uint64_t offset, std::size_t n);

// Installs faults for the calling thread for the lifetime of this object.
class ScopedReadFaults {
 public:
  explicit ScopedReadFaults(ReadFaults* faults);
  ~ScopedReadFaults();
  ScopedReadFaults(const ScopedReadFaults&) = delete;
  ScopedReadFaults& operator=(const ScopedReadFaults&) = delete;
};

}  // namespace goodsfix::platform
