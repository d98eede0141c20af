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

void AddSecondaryIndexes(const std::string& path, std::vector<std::string>* found) {
  const char* hex = "0123456789ABCDEF";
  for (const char* kind : {".X", ".Y"}) {
    for (int n = 0; n < 256; ++n) {
      const std::string ext = std::string(kind) + hex[n / 16] + hex[n % 16];
      std::string file = Existing(path, ext);
      if (!file.empty()) found->push_back(std::move(file));
    }
    for (int n = 0; n < 16; ++n) {
      std::string file = Existing(path, std::string(kind) + "G" + hex[n]);
      if (!file.empty()) found->push_back(std::move(file));
    }
  }
}

}  // namespace

std::string FindPrimaryIndex(const std::string& path) { return Existing(path, ".PX"); }

TableFamily FindFamily(const std::string& path) {
  TableFamily family;
  family.table = path;
  family.primaryIndex = FindPrimaryIndex(path);
  family.blobFile = FindBlobFile(path);
  AddSecondaryIndexes(path, &family.secondaryIndexes);
  return family;
}

std::string CompanionPath(const std::string& path, const std::string& ext) {
  return Base(path) + WithCase(ext, LowerCaseExtension(path));
}

std::string ReplacementPath(const std::string& path) { return path + ".gfnew"; }

}  // namespace goodsfix::engine
