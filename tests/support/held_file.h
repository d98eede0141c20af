// A file held open the ways another program may hold a table on this
// system, for tests of what the operations say about it.
#pragma once

#include <string>

namespace goodsfix::testing {

enum class Holder {
#ifdef _WIN32
  kNoSharing,         // opened sharing nothing: nobody else may open it
  kSharingReadWrite,  // opened sharing reads and writes, as a table engine
                      // holds the tables it works on
#else
  kFlock,       // an exclusive flock()
  kRecordLock,  // a write lock on the whole file through fcntl(), as Wine
                // and Samba lock the files of Windows programs
#endif
};

#ifdef _WIN32
inline constexpr Holder kHolders[] = {Holder::kNoSharing, Holder::kSharingReadWrite};
#else
inline constexpr Holder kHolders[] = {Holder::kFlock, Holder::kRecordLock};
#endif

const char* HolderName(Holder holder);
// True when the holder keeps others from even reading the file.
bool DeniesReading(Holder holder);

// Holds path, as holder does, until destroyed. Fails the test when it
// cannot.
class HeldFile {
 public:
  HeldFile(const std::string& path, Holder holder);
  ~HeldFile();
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

 private:
#ifdef _WIN32
  void* handle_ = nullptr;
#else
  int fd_ = -1;
#endif
};

}  // namespace goodsfix::testing
