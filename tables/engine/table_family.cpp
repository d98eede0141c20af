#include "tables/engine/table_family.h"

#include "platform/files.h"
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

}  // namespace goodsfix::engine
