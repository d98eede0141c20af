#include "tables/engine/table_family.h"

#include <algorithm>
#include <cctype>

#include "platform/directory.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "tables/format/file_names.h"

namespace goodsfix::engine {

namespace {

namespace fmt = goodsfix::format;

// The existing companion with extension ext, or "".
std::string Existing(const std::string& path, const std::string& ext) {
  for (const std::string& candidate : fmt::CompanionSpellings(path, ext)) {
    if (platform::FileExists(candidate)) return candidate;
  }
  return {};
}

}  // namespace

std::string FindPrimaryIndex(const std::string& path) { return Existing(path, fmt::kPrimaryIndexExtension); }

TableFamily FindFamily(const std::string& path) {
  TableFamily family;
  family.primaryIndex = FindPrimaryIndex(path);
  family.blobFile = FindBlobFile(path);
  for (const std::string& ext : fmt::SecondaryIndexExtensions()) {
    std::string file = Existing(path, ext);
    if (!file.empty()) family.secondaryIndexes.push_back(std::move(file));
  }
  return family;
}

std::string FindBlobFile(const std::string& path) { return Existing(path, fmt::kBlobExtension); }

namespace {

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// True when rest, what follows the table's base name in a file's name,
// makes a name of the table's family: the table's own extension or a
// companion's in any letter case, and with replacements also the .DB, .MB
// or .PX with the replacement suffix.
bool FamilyRest(std::string rest, const std::string& tableExt, bool withReplacements) {
  rest = Upper(rest);
  const std::string suffix = Upper(fmt::kReplacementSuffix);
  if (withReplacements && rest.size() > suffix.size() &&
      rest.compare(rest.size() - suffix.size(), suffix.size(), suffix) == 0) {
    rest.resize(rest.size() - suffix.size());
    return rest == Upper(tableExt) || rest == fmt::kBlobExtension ||
           rest == fmt::kPrimaryIndexExtension;
  }
  if (rest == Upper(tableExt)) return true;
  const std::vector<std::string> companions = fmt::CompanionExtensions();
  return std::find(companions.begin(), companions.end(), rest) != companions.end();
}

}  // namespace

namespace {

// The family as the names listed under path's own base name show it.
std::vector<std::string> FamilyFilesListed(const std::string& path, bool withReplacements) {
  const std::string folder = platform::FolderPart(path);
  const std::string base = platform::NamePart(fmt::BasePath(path));
  const std::string tableExt = path.substr(fmt::BasePath(path).size());
  std::vector<std::string> files;
  if (base.empty()) return files;
  // The system lists the names that begin with the base name, in the file
  // system's own sense of letter case.
  std::vector<platform::DirectoryEntry> entries;
  try {
    entries = platform::ListDirectory(folder, base);
  } catch (const platform::SystemError&) {
    // A folder we may open files in but not list: no family to be seen
    // beyond the files named, which are checked when they are opened.
    return files;
  }
  for (const platform::DirectoryEntry& entry : entries) {
    if (entry.exactName && FamilyRest(entry.name.substr(base.size()), tableExt, withReplacements)) {
      files.push_back(folder + entry.name);
    }
  }
  return files;
}

}  // namespace

std::vector<std::string> FamilyFiles(const std::string& path, bool withReplacements) {
  std::vector<std::string> files = FamilyFilesListed(path, withReplacements);
  // A table named by its short (8.3) name: its companions are listed under
  // the long one, whose base the short name does not begin.
  const std::string longName = platform::LongPathName(path);
  if (longName != path) {
    for (std::string& file : FamilyFilesListed(longName, withReplacements)) {
      if (std::find(files.begin(), files.end(), file) == files.end()) files.push_back(std::move(file));
    }
  }
  return files;
}

}  // namespace goodsfix::engine
