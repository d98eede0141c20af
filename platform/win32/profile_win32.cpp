// Win32 profile files: the system's own private-profile functions. A file
// named without a folder is handed over as it is, so the system keeps it in
// the Windows directory and creates it on the first write.
#include "platform/win32/windows_api.h"

#include <vector>

#include "platform/profile.h"

namespace goodsfix::platform {

std::string ProfilePath(const std::string& fileName) { return fileName; }

namespace {

// Where the system keeps the file: a name without a folder lives in the
// Windows directory.
std::string ProfileLocation(const std::string& fileName) {
  if (fileName.find_first_of("\\/:") != std::string::npos) return fileName;
  char folder[MAX_PATH + 1];
  const UINT length = ::GetWindowsDirectoryA(folder, sizeof folder);
  if (length == 0 || length > MAX_PATH) return fileName;
  std::string path(folder, length);
  if (path.back() != '\\') path += '\\';
  return path + fileName;
}

}  // namespace

bool ProfileTooLarge(const std::string& fileName) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (fileName.empty() ||
      !::GetFileAttributesExA(ProfileLocation(fileName).c_str(), GetFileExInfoStandard, &data) ||
      (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return false;
  }
  const std::uint64_t size = (std::uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
  return size > kMaxProfileSize;
}

std::string ReadProfileString(const std::string& fileName, const std::string& section,
                              const std::string& key, const std::string& defaultValue) {
  if (ProfileTooLarge(fileName)) {
    // As the system returns a default: without its trailing blanks.
    std::string result = defaultValue;
    while (!result.empty() && result.back() == ' ') result.pop_back();
    return result;
  }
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
  if (ProfileTooLarge(fileName)) return false;
  return ::WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(),
                                      fileName.c_str()) != FALSE;
}

}  // namespace goodsfix::platform
