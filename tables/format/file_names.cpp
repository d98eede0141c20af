/*
 * Builds the path names of a table's companion and replacement files as plain strings.
 * ExtensionDot finds where the extension starts, and the companion names rest on that split and on
 * the letter case of the table's extension. FamilyPaths combines the extension list, the spellings
 * and the replacement suffix into one list.
 */
#include "tables/format/file_names.h"

#include <algorithm>
#include <cctype>

#include "platform/paths.h"

namespace goodsfix::format {

namespace {

// Position of the extension's dot in path, or npos.
std::size_t ExtensionDot(const std::string& path) {
  const std::size_t name = platform::FolderPart(path).size();
  const std::size_t dot = path.find_last_of('.');
  // A dot before the name part belongs to a folder: in data.v1/orders it is at 4, before the name,
  // so there is no extension.
  return dot == std::string::npos || dot < name ? std::string::npos : dot;
}

bool LowerCaseExtension(const std::string& path) {
  const std::size_t dot = ExtensionDot(path);
  if (dot == std::string::npos) return false;
  return std::any_of(path.begin() + static_cast<std::ptrdiff_t>(dot) + 1, path.end(),
                     [](char c) { return std::islower(static_cast<unsigned char>(c)) != 0; });
}

std::string WithCase(std::string text, bool lower) {
  for (char& c : text) {
    // The character functions need unsigned char values; passing a negative char would be
    // undefined behaviour.
    const auto byte = static_cast<unsigned char>(c);
    c = static_cast<char>(lower ? std::tolower(byte) : std::toupper(byte));
  }
  return text;
}

std::string Lower(const std::string& text) { return WithCase(text, true); }

}  // namespace

// Without an extension ExtensionDot returns npos, and substr then keeps the whole path.
std::string BasePath(const std::string& path) { return path.substr(0, ExtensionDot(path)); }

std::string CompanionPath(const std::string& table, const std::string& ext) {
  return BasePath(table) + WithCase(ext, LowerCaseExtension(table));
}

std::string BlobFilePath(const std::string& table) { return CompanionPath(table, kBlobExtension); }

std::vector<std::string> CompanionSpellings(const std::string& table, const std::string& ext) {
  const bool lower = LowerCaseExtension(table);
  std::vector<std::string> spellings = {BasePath(table) + WithCase(ext, lower),
                                        BasePath(table) + WithCase(ext, !lower)};
  // Only the upper-case .MB matches here, so ext must be passed in that form to get the mixed
  // spellings.
  if (ext == kBlobExtension) {
    spellings.push_back(BasePath(table) + ".Mb");
    spellings.push_back(BasePath(table) + ".mB");
  }
  return spellings;
}

std::vector<std::string> SecondaryIndexExtensions() {
  const char* hex = "0123456789ABCDEF";
  std::vector<std::string> extensions;
  for (const char* kind : {".X", ".Y"}) {
    // n is split into two hex digits: 175 gives .XAF.
    for (int n = 0; n < 256; ++n) extensions.push_back(std::string(kind) + hex[n / 16] + hex[n % 16]);
    for (int n = 0; n < 16; ++n) extensions.push_back(std::string(kind) + "G" + hex[n]);
  }
  return extensions;
}

std::vector<std::string> CompanionExtensions() {
  std::vector<std::string> extensions = {kPrimaryIndexExtension, kBlobExtension};
  for (std::string& ext : SecondaryIndexExtensions()) extensions.push_back(std::move(ext));
  extensions.push_back(kValidityExtension);
  return extensions;
}

std::string ReplacementPath(const std::string& path) { return path + kReplacementSuffix; }

std::vector<std::string> FamilyPaths(const std::string& table) {
  std::vector<std::string> paths = {table};
  for (const std::string& ext : CompanionExtensions()) {
    for (std::string& spelling : CompanionSpellings(table, ext)) paths.push_back(std::move(spelling));
  }
  // Taken before the loop, which appends to the same vector and would otherwise chase its own
  // additions. The 1097 names become 2194.
  const std::size_t members = paths.size();
  for (std::size_t i = 0; i < members; ++i) paths.push_back(ReplacementPath(paths[i]));
  return paths;
}

bool SameFamily(const std::string& a, const std::string& b) {
  // Extensions drop out, so orders.db and ORDERS.PX belong together.
  return Lower(BasePath(a)) == Lower(BasePath(b));
}

}  // namespace goodsfix::format
