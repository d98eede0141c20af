/*
 * Keeps a field's BrowseMemory up to date around its dialog: PrepareBrowse() runs before it opens,
 * TakeBrowseChoice() after the user confirms.
 */
#include "app/rules/browse.h"

#include "app/rules/file_name.h"
#include "platform/paths.h"

namespace goodsfix::app {

void PrepareBrowse(const std::string& value, const IsDirectoryFn& isDirectory,
                   BrowseMemory& memory) {
  // An empty field fails this test too, so the last browse's folder and name survive it.
  if (!IsValidFileName(value)) return;
  const std::string folder = platform::FolderPart(value);
  // When the folder does not exist the earlier one stays, but the preset name below is still
  // replaced.
  if (!folder.empty() && isDirectory(folder)) memory.folder = folder;
  const std::string name = platform::NamePart(value);
  memory.fileName = name.empty() || !IsValidFileName(name) ? std::string() : value;
}

std::string TakeBrowseChoice(const std::string& chosen, BrowseMemory& memory) {
  memory.folder = platform::FolderPart(chosen);
  memory.fileName = chosen;
  return QuoteIfBlank(chosen);
}

}  // namespace goodsfix::app
