// The layout's default paths are Windows paths on drive c:. On Windows they
// are used as they are. Elsewhere the host product runs under Wine, whose
// drive c: is the folder drive_c of its prefix ($WINEPREFIX, else ~/.wine):
// a default on c: names the same file there, and a field whose default has
// no such folder to go to starts empty. Only the starting text changes:
// what the user types, and what the settings file stores, stay as they are.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace goodsfix::app {

// The value of an environment variable; nullopt when it is not set.
using EnvironmentFn = std::function<std::optional<std::string>(const std::string&)>;
using FolderExistsFn = std::function<bool(const std::string&)>;

// The Wine prefix's drive_c folder, or "" when there is none.
std::string WineDriveC(const EnvironmentFn& environment, const FolderExistsFn& folderExists);

// The text a path field starts with for the layout's default windowsPath
// (quoted when it holds a blank, as the field shows a chosen path).
std::string DefaultFieldText(const std::string& windowsPath, const EnvironmentFn& environment,
                             const FolderExistsFn& folderExists);

}  // namespace goodsfix::app
