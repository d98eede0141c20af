/*
 * Works out the text a path field starts with. On Windows the default path is only quoted where
 * needed; elsewhere a path on drive c: is moved into Wine's drive_c folder. The environment and
 * the folder check come in as functions, so the caller decides what they look at.
 */
#include "app/rules/default_paths.h"

#include <algorithm>

#include "app/rules/file_name.h"

namespace goodsfix::app {

namespace {

// The Windows branch below does not call this, hence the attribute. The backslash is required:
// "c:name" is relative to the drive's current folder and does not count.
[[maybe_unused]] bool OnDriveC(const std::string& path) {
  return path.size() >= 3 && (path[0] == 'c' || path[0] == 'C') && path[1] == ':' &&
         path[2] == '\\';
}

}  // namespace

std::string WineDriveC(const EnvironmentFn& environment, const FolderExistsFn& folderExists) {
  std::string prefix;
  // An empty variable counts as not set. A non-empty WINEPREFIX is final: if it has no drive_c,
  // HOME is not tried.
  if (const auto wine = environment("WINEPREFIX"); wine && !wine->empty()) {
    prefix = *wine;
  } else if (const auto home = environment("HOME"); home && !home->empty()) {
    prefix = *home + "/.wine";
  } else {
    return "";
  }
  while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
  const std::string driveC = prefix + "/drive_c";
  return folderExists(driveC) ? driveC : "";
}

std::string DefaultFieldText(const std::string& windowsPath, const EnvironmentFn& environment,
                             const FolderExistsFn& folderExists) {
#ifdef _WIN32
  (void)environment;
  (void)folderExists;
  return QuoteIfBlank(windowsPath);
#else
  if (!OnDriveC(windowsPath)) return QuoteIfBlank(windowsPath);
  const std::string driveC = WineDriveC(environment, folderExists);
  if (driveC.empty()) return "";
  // Only "c:" is dropped; the backslash after it becomes the joining slash. With drive_c at
  // /w/drive_c, c:\A B\x.db becomes "/w/drive_c/A B/x.db", quotes included.
  std::string rest = windowsPath.substr(2);  // "\KVOR\DB\..."
  std::replace(rest.begin(), rest.end(), '\\', '/');
  return QuoteIfBlank(driveC + rest);
#endif
}

}  // namespace goodsfix::app
