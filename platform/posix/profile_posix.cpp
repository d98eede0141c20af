// Placeholder until the profile-file layer lands.
#include "platform/profile.h"

namespace goodsfix::platform {

std::string ProfilePath(const std::string& fileName) { return fileName; }

std::string ReadProfileString(const std::string&, const std::string&, const std::string&,
                              const std::string& defaultValue) {
  return defaultValue;
}

bool WriteProfileString(const std::string&, const std::string&, const std::string&,
                        const std::string&) {
  return false;
}

}  // namespace goodsfix::platform
