// Win32 profile files: the system's own private-profile functions. A file
// named without a folder is handed over as it is, so the system keeps it in
// the Windows directory and creates it on the first write.
#include "platform/win32/windows_api.h"

#include <vector>

#include "platform/profile.h"

namespace goodsfix::platform {

std::string ProfilePath(const std::string& fileName) { return fileName; }

std::string ReadProfileString(const std::string& fileName, const std::string& section,
                              const std::string& key, const std::string& defaultValue) {
  std::vector<char> buffer(1024);
  for (;;) {
    const DWORD length = ::GetPrivateProfileStringA(
        section.c_str(), key.c_str(), defaultValue.c_str(), buffer.data(),
        static_cast<DWORD>(buffer.size()), fileName.c_str());
    // A value that fills the buffer to its last byte may have been cut.
    if (length + 1 < buffer.size() || buffer.size() >= (1u << 20)) {
      return std::string(buffer.data(), length);
    }
    buffer.resize(buffer.size() * 4);
  }
}

bool WriteProfileString(const std::string& fileName, const std::string& section,
                        const std::string& key, const std::string& value) {
  return ::WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(),
                                      fileName.c_str()) != FALSE;
}

}  // namespace goodsfix::platform
