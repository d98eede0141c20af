#include "tables/repair_names.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"
#include "tables/engine/table_family.h"
#include "tables/error.h"
#include "tables/format/file_names.h"
#include "tables/repair_messages.h"
#include "tables/working_copy.h"

namespace goodsfix {

namespace {

bool NamesOneOf(const std::string& path, const std::vector<std::string>& others) {
  for (const std::string& other : others) {
    if (platform::SameFile(path, other)) return true;
  }
  return false;
}

// The tables and blob files by name, existing or not: the paths as given are
// compared even when nothing is there yet.
void CheckTableNames(const RepairFiles& f) {
  std::vector<std::string> sources = {f.damaged, f.intact};
  for (const std::string& table : {f.damaged, f.intact}) {
    const std::string blob = engine::FindBlobFile(table);
    if (!blob.empty()) sources.push_back(blob);
  }
  for (const std::string& target : {f.result, f.working, f.staging, format::BlobFilePath(f.result),
                                     format::BlobFilePath(f.working), format::BlobFilePath(f.staging)}) {
    if (NamesOneOf(target, sources)) throw Error(kResultNameNotUnique);
  }
}

// The names the repair or the engine may write for a table, as they are
// spelt, whether a listing of the folder shows them or not (a short name on
// Windows begins no long name).
std::vector<std::string> WrittenNames(const std::string& table) {
  std::vector<std::string> names = engine::FamilyFiles(table, true);
  for (const std::string& name :
       {table, format::BlobFilePath(table), format::CompanionPath(table, ".PX")}) {
    names.push_back(name);
    names.push_back(format::ReplacementPath(name));
  }
  return names;
}

// Every existing file of the read families against every existing name the
// repair or the engine may write: by identity (device and inode, or volume
// and file index), whatever the spelling.
void CheckFamilies(const RepairFiles& f) {
  std::vector<platform::FileId> read;
  for (const std::string& table : {f.damaged, f.intact}) {
    if (table.empty()) continue;
    std::vector<std::string> names = engine::FamilyFiles(table, false);
    names.push_back(table);
    for (const std::string& name : names) {
      if (const auto id = platform::PathFileId(name)) read.push_back(*id);
    }
  }
  for (const std::string& table : {f.result, f.resultFile, f.working, f.staging}) {
    if (table.empty()) continue;
    for (const std::string& name : WrittenNames(table)) {
      const auto id = platform::PathFileId(name);
      if (id && std::find(read.begin(), read.end(), *id) != read.end()) throw Error(kResultNameNotUnique);
    }
  }
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

// path, spelt as any member of the table's family may be, in any letter
// case, whether it exists or not.
bool NamedAsFamilyMember(const std::string& path, const std::string& table) {
  std::string a = path, t = table;
  try {
    a = platform::AbsolutePath(path);
    t = platform::AbsolutePath(table);
  } catch (const platform::SystemError&) {
    // Compared as written.
  }
  if (!format::SameFamily(a, t)) return false;
  const std::string name = platform::NamePart(a);
  for (const std::string& member : format::FamilyPaths(t)) {
    if (SameNameIgnoringCase(platform::NamePart(member), name)) return true;
  }
  return false;
}

// The existing file path names is one of the table's family.
bool IsFamilyFile(const platform::FileId& id, const std::string& table, bool withReplacements) {
  std::vector<std::string> names = engine::FamilyFiles(table, withReplacements);
  names.push_back(table);
  for (const std::string& name : names) {
    if (const auto other = platform::PathFileId(name); other && *other == id) return true;
  }
  return false;
}

}  // namespace

bool NamesAFileOfTheRepair(const RepairFiles& f, const std::string& path) {
  const std::vector<std::pair<std::string, bool>> tables = {
      {f.damaged, false}, {f.intact, false}, {f.result, true},
      {f.resultFile, true}, {f.working, true}, {f.staging, true}};
  const std::optional<platform::FileId> id = platform::PathFileId(path);
  for (const auto& [table, written] : tables) {
    if (table.empty()) continue;
    if (NamedAsFamilyMember(path, table)) return true;
    if (id && IsFamilyFile(*id, table, written)) return true;
  }
  return false;
}

RepairFiles NameRepairFiles(const std::string& damaged, const std::string& intact,
                            const std::string& result) {
  RepairFiles files{damaged, intact, result, {}, WorkingPath(result), {}};
  try {
    files.resultFile = platform::FinalPath(result);
  } catch (const platform::SystemError&) {
    files.resultFile = result;  // a loop of links: the steps below say so
  }
  files.staging = platform::FolderPart(files.resultFile) + "Tmp_New_" + platform::NamePart(files.resultFile);
  return files;
}

void CheckNames(const RepairFiles& files) {
  CheckTableNames(files);
  CheckFamilies(files);
}

std::vector<std::string> CreatedNames(const RepairFiles& files) {
  const std::string staged_blob = format::BlobFilePath(files.staging);
  return {files.working,
          format::BlobFilePath(files.working),
          files.staging,
          staged_blob,
          format::ReplacementPath(files.staging),
          format::ReplacementPath(staged_blob),
          files.resultFile,
          format::BlobFilePath(files.resultFile)};
}

void CheckNameLengths(const RepairFiles& files) {
  std::optional<platform::NameLimit> worst;
  std::string worst_name;
  for (const std::string& name : CreatedNames(files)) {
    const auto exceeded = platform::ExceededNameLimit(name);
    if (exceeded && (!worst || exceeded->length > worst->length)) {
      worst = exceeded;
      worst_name = name;
    }
  }
  if (!worst) return;
  std::string named = worst_name;
  try {
    named = platform::AbsolutePath(worst_name);
  } catch (const platform::SystemError&) {
    // Too long even for that: named as built.
  }
  throw Error(NameTooLongMessage(named, *worst));
}

}  // namespace goodsfix
