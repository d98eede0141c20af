/*
 * Cuts a path just after its last separator and joins pieces again; FolderPart(p) + NamePart(p) is
 * p byte for byte, as "a/b" gives "a/" and "b".
 */
#include "platform/paths.h"

namespace goodsfix::platform {

std::string FolderPart(const std::string& path) {
  std::size_t end = path.size();
  while (end > 0 && !IsFolderSeparator(path[end - 1])) --end;
  return path.substr(0, end);
}

std::string NamePart(const std::string& path) { return path.substr(FolderPart(path).size()); }

std::string JoinPath(const std::string& path, const std::string& name) {
  if (path.empty() || IsFolderSeparator(path.back())) return path + name;
  return path + kFolderSeparator + name;
}

}  // namespace goodsfix::platform
