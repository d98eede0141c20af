#include "tables/engine/table_family.h"

#include <cctype>

#include "platform/files.h"
#include "tables/engine/blob_reader.h"

namespace goodsfix::engine {

namespace {

// Position of the extension's dot in the last path component, or npos.
std::size_t ExtensionDot(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\:");
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return std::string::npos;
  }
  return dot;
}

bool LowerCaseExtension(const std::string& path) {
  const std::size_t dot = ExtensionDot(path);
  if (dot == std::string::npos) return false;
  for (std::size_t i = dot + 1; i < path.size(); ++i) {
    if (std::islower(static_cast<unsigned char>(path[i]))) return true;
  }
  return false;
}

std::string WithCase(std::string text, bool lower) {
  for (char& c : text) {
    c = static_cast<char>(lower ? std::tolower(static_cast<unsigned char>(c))
                                : std::toupper(static_cast<unsigned char>(c)));
  }
  return text;
}

std::string Base(const std::string& path) {
  const std::size_t dot = ExtensionDot(path);
  return dot == std::string::npos ? path : path.substr(0, dot);
}

// The existing companion with extension ext (upper case given), or "".
std::string Existing(const std::string& path, const std::string& ext) {
  const bool lower = LowerCaseExtension(path);
  for (bool useLower : {lower, !lower}) {
    const std::string candidate = Base(path) + WithCase(ext, useLower);
    if (platform::FileExists(candidate)) return candidate;
  }
  return {};
}

// The extensions of the secondary indexes: .Xnn and .Ynn (nn hexadecimal),
// .XGn and .YGn.
std::vector<std::string> SecondaryExtensions() {
  const char* hex = "0123456789ABCDEF";
  std::vector<std::string> extensions;
  for (const char* kind : {".X", ".Y"}) {
    for (int n = 0; n < 256; ++n) extensions.push_back(std::string(kind) + hex[n / 16] + hex[n % 16]);
    for (int n = 0; n < 16; ++n) extensions.push_back(std::string(kind) + "G" + hex[n]);
  }
  return extensions;
}

void AddSecondaryIndexes(const std::string& path, std::vector<std::string>* found) {
  for (const std::string& ext : SecondaryExtensions()) {
    std::string file = Existing(path, ext);
    if (!file.empty()) found->push_back(std::move(file));
  }
}

}  // namespace

TableFamily FindFamily(const std::string& path) {
  TableFamily family;
  family.table = path;
  family.primaryIndex = Existing(path, ".PX");
  family.blobFile = FindBlobFile(path);
  AddSecondaryIndexes(path, &family.secondaryIndexes);
  return family;
}

std::string CompanionPath(const std::string& path, const std::string& ext) {
  return Base(path) + WithCase(ext, LowerCaseExtension(path));
}

std::string ReplacementPath(const std::string& path) { return path + ".gfnew"; }

namespace {

// The folder part of path, up to and including its last separator.
std::string FolderOf(const std::string& path) {
#ifdef _WIN32
  const std::size_t cut = path.find_last_of("\\/:");
#else
  const std::size_t cut = path.find_last_of('/');
#endif
  return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// .Xnn, .Ynn, .XGn, .YGn (upper case given).
bool IsSecondaryExtension(const std::string& ext) {
  return ext.size() == 4 && ext[0] == '.' && (ext[1] == 'X' || ext[1] == 'Y') &&
         (ext[2] == 'G' || IsHex(ext[2])) && IsHex(ext[3]);
}

// True when rest, what follows the table's base name in a file's name,
// makes a name of the table's family.
bool FamilyRest(std::string rest, const std::string& tableExt, bool withReplacements) {
  rest = WithCase(rest, false);
  const std::string replacement = WithCase(ReplacementPath(""), false);
  if (withReplacements && rest.size() > replacement.size() &&
      rest.compare(rest.size() - replacement.size(), replacement.size(), replacement) == 0) {
    rest.resize(rest.size() - replacement.size());
    return rest == WithCase(tableExt, false) || rest == ".MB" || rest == ".PX";
  }
  return rest == WithCase(tableExt, false) || rest == ".MB" || rest == ".PX" || rest == ".VAL" ||
         IsSecondaryExtension(rest);
}

}  // namespace

std::vector<std::string> FamilyFiles(const std::string& path, bool withReplacements) {
  const std::string folder = FolderOf(path);
  const std::string base = Base(path).substr(folder.size());
  const std::string tableExt = path.substr(Base(path).size());
  std::vector<std::string> files;
  if (base.empty()) return files;
  // The system lists the names that begin with the base name, in the file
  // system's own sense of letter case.
  for (const std::string& name : platform::FolderEntries(folder, base)) {
    if (FamilyRest(name.substr(base.size()), tableExt, withReplacements)) {
      files.push_back(folder + name);
    }
  }
  return files;
}

}  // namespace goodsfix::engine
