/*
 * Derives two names from the program's own path: the settings name cuts at the last full stop, the
 * title at the first, so a.b.exe gives a.b.INI and a.
 */
#include "app/rules/program_names.h"

#include "platform/paths.h"

namespace goodsfix::app {

std::string IniFileName(const std::string& programPath) {
  std::string name = platform::NamePart(programPath);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name + ".INI";
}

std::u16string ApplicationTitleFromPath(std::u16string_view programPath,
                                        const LowerCaseFn& toLower) {
  const std::size_t slash = programPath.find_last_of(u"\\/");
  std::u16string name(programPath.substr(slash == std::u16string_view::npos ? 0 : slash + 1));
  name = name.substr(0, name.find(u'.'));
  // substr(1) below would throw on an empty name.
  if (name.empty()) return name;
  return name.substr(0, 1) + toLower(name.substr(1));
}

}  // namespace goodsfix::app
