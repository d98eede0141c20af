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

// Every existing file of the read families against every existing name the
// repair or the engine may write: by identity, whatever the spelling.
void CheckFamilies(const RepairFiles& f) {
  std::vector<platform::FileId> read;
  for (const std::string& table : {f.damaged, f.intact}) {
    if (table.empty()) continue;
    for (const std::string& name : engine::FamilyFiles(table, false)) {
      if (const auto id = platform::PathFileId(name)) read.push_back(*id);
    }
  }
  for (const std::string& table : {f.result, f.resultFile, f.working, f.staging}) {
    if (table.empty()) continue;
    for (const std::string& name : engine::FamilyFiles(table, true)) {
      const auto id = platform::PathFileId(name);
      if (id && std::find(read.begin(), read.end(), *id) != read.end()) throw Error(kResultNameNotUnique);
    }
  }
}

}  // namespace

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

}  // namespace goodsfix
