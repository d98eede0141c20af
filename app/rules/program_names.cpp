#include "app/rules/program_names.h"

#include "app/rules/file_name.h"

namespace goodsfix::app {

std::string IniFileName(const std::string& programPath) {
  std::string name = NamePart(programPath);
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name + ".INI";
}

}  // namespace goodsfix::app
