#include "platform/win32/windows_api.h"

#include <algorithm>
#include <cwchar>

#include "platform/directory.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace goodsfix::platform {

namespace {

DirectoryEntry::Kind KindOf(DWORD attributes) {
  const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return link ? DirectoryEntry::Kind::kOther : DirectoryEntry::Kind::kDirectory;
  return (attributes & FILE_ATTRIBUTE_DEVICE) != 0 ? DirectoryEntry::Kind::kOther
                                                   : DirectoryEntry::Kind::kFile;
}

// The name in the ANSI code page; false when the code page cannot spell it.
bool AnsiName(const wchar_t* wide, std::string& name) {
  BOOL lossy = FALSE;
  char buffer[MAX_PATH * 2];
  const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, -1, buffer, sizeof buffer, nullptr, &lossy);
  name.assign(buffer, n > 0 ? static_cast<std::size_t>(n - 1) : 0);
  return n > 0 && !lossy;
}

DirectoryEntry EntryOf(const WIN32_FIND_DATAW& data) {
  DirectoryEntry entry;
  entry.kind = KindOf(data.dwFileAttributes);
  if (AnsiName(data.cFileName, entry.name)) return entry;
  // The short name, where the file system keeps one, opens the file too.
  std::string shortName;
  if (data.cAlternateFileName[0] != L'\0' && AnsiName(data.cAlternateFileName, shortName)) {
    entry.name = shortName;
    return entry;
  }
  entry.exactName = false;
  return entry;
}

std::wstring Wide(const std::string& ansi) {
  const int n = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, nullptr, 0);
  std::wstring wide(n > 0 ? static_cast<std::size_t>(n) : 1, L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, wide.data(), n);
  wide.resize(wide.size() - 1);
  return wide;
}

// True when name begins with prefix, letter case aside as the file system
// sees it. The search pattern alone is not enough: it matches short names
// too.
bool BeginsWith(const wchar_t* name, std::wstring prefix) {
  std::wstring head(name, std::min(prefix.size(), std::wcslen(name)));
  if (head.size() < prefix.size()) return false;
  CharUpperBuffW(head.data(), static_cast<DWORD>(head.size()));
  CharUpperBuffW(prefix.data(), static_cast<DWORD>(prefix.size()));
  return head == prefix;
}

}  // namespace

std::vector<DirectoryEntry> ListDirectory(const std::string& path, const std::string& prefix) {
  const std::wstring widePrefix = Wide(prefix);
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileW(Wide(JoinPath(path, prefix + "*")).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return {};  // the folder is there, no name matches
    throw SystemError(static_cast<int>(error), "list", path);
  }
  std::vector<DirectoryEntry> entries;
  do {
    if (!BeginsWith(data.cFileName, widePrefix)) continue;
    DirectoryEntry entry = EntryOf(data);
    if (entry.name != "." && entry.name != "..") entries.push_back(std::move(entry));
  } while (FindNextFileW(find, &data));
  const DWORD error = GetLastError();
  FindClose(find);
  if (error != ERROR_NO_MORE_FILES) throw SystemError(static_cast<int>(error), "list", path);
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return entries;
}

}  // namespace goodsfix::platform
