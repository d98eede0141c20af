#include <windows.h>

#include <algorithm>

#include "platform/directory.h"
#include "platform/files.h"

namespace goodsfix::platform {

namespace {

DirectoryEntry::Kind KindOf(const WIN32_FIND_DATAA& data) {
  const DWORD attributes = data.dwFileAttributes;
  const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return link ? DirectoryEntry::Kind::kOther : DirectoryEntry::Kind::kDirectory;
  return (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? DirectoryEntry::Kind::kOther
                                                   : DirectoryEntry::Kind::kFile;
}

}  // namespace

std::vector<DirectoryEntry> ListDirectory(const std::string& path) {
  WIN32_FIND_DATAA data;
  const HANDLE find = FindFirstFileA(JoinPath(path, "*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) throw SystemError(static_cast<int>(GetLastError()), "list", path);
  std::vector<DirectoryEntry> entries;
  do {
    const std::string name = data.cFileName;
    if (name != "." && name != "..") entries.push_back({name, KindOf(data)});
  } while (FindNextFileA(find, &data));
  const DWORD error = GetLastError();
  FindClose(find);
  if (error != ERROR_NO_MORE_FILES) throw SystemError(static_cast<int>(error), "list", path);
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return entries;
}

std::string JoinPath(const std::string& path, const std::string& name) {
  if (path.empty() || path.back() == '\\' || path.back() == '/' || path.back() == ':') return path + name;
  return path + "\\" + name;
}

}  // namespace goodsfix::platform
