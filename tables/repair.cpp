// The repair behind "Восстановить".
//
//  1. Build the working path: "Tmp_" before the result's file name.
//  2. Refuse a result (or working) name, or its blob file, that names the
//     damaged or the intact table or their blob files; nothing is opened
//     before this passes.
//  3. Refuse paths with a double quote: they cannot be named in a statement.
//  4-5. Assemble the working copy (working_copy.h); from its creation the
//     working file is removed however the repair ends.
//     Check that the damaged body holds together under the grafted header
//     (graft_check.h), and give the working copy the damaged blob file.
//  6. Delete an old file at the result path.
//  7. Copy the intact table (and its blob file) to the result path.
//  8. Through the engine: empty the result, copy in every record it reads
//     from the working copy, and open the result once.
//  9. Delete the working copy.
// 10. Flush the result to stable storage and return the completion message
//     (completion_message.h), with what the copy left out when it did.
//
// The damaged and intact files are only ever read. Steps 1 to 5 leave an
// existing result untouched; from step 6 on an old result is gone.
#include "tables/repair.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

#include "platform/files.h"
#include "tables/completion_message.h"
#include "tables/engine/query.h"
#include "tables/engine/table_family.h"
#include "tables/error.h"
#include "tables/format/file_names.h"
#include "tables/graft_check.h"
#include "tables/path_quote.h"
#include "tables/working_copy.h"

namespace goodsfix {

namespace {

using platform::SystemError;

const char kNotUnique[] = "Задано неуникальное имя восстановленного файла!";

bool NamesOneOf(const std::string& path, const std::vector<std::string>& others) {
  for (const std::string& other : others) {
    if (platform::SameFile(path, other)) return true;
  }
  return false;
}

// The result and the working copy (and their blob files) are written; none
// of them may be one of the files the repair only reads. An empty name is a
// name like any other: an empty result with an empty damaged path is refused
// here rather than failing later on a file nobody named.
void CheckNames(const std::string& damaged, const std::string& intact, const std::string& result,
                const std::string& working) {
  std::vector<std::string> sources = {damaged, intact};
  for (const std::string& table : {damaged, intact}) {
    const std::string blob = engine::FindBlobFile(table);
    if (!blob.empty()) sources.push_back(blob);
  }
  for (const std::string& target :
       {result, working, format::BlobFilePath(result), format::BlobFilePath(working)}) {
    if (NamesOneOf(target, sources)) throw Error(kNotUnique);
  }
}

GraftReport CheckWorkingCopy(const std::string& working) {
  try {
    return CheckGraft(working);
  } catch (const SystemError&) {
    throw Error("Stream read error");
  }
}

void ClearResult(const std::string& path) {
  if (!platform::FileExists(path)) return;
  try {
    platform::DeleteFile(path);
  } catch (const SystemError& e) {
    throw Error("ОШИБКА удаления старого файла \"" + path + "\": " + e.systemText());
  }
}

// A failed copy leaves nothing behind at the target. The message names the
// file that failed: the intact table when it could not be read, the result
// path when it could not be written.
void CopyTable(const std::string& from, const std::string& to) {
  try {
    platform::CopyFile(from, to);
  } catch (const SystemError& e) {
    platform::DeleteFileQuietly(to);
    const std::string& failed = e.path() == to ? to : from;
    throw Error("ОШИБКА копирования файла \"" + failed + "\": " + e.systemText());
  }
}

// The working copy reads its blobs from a copy of the damaged table's blob
// file under the working name.
void PrepareWorkingBlobFile(const std::string& damaged, const std::string& working,
                            FileRemover& remover) {
  const std::string damaged_blob = engine::FindBlobFile(damaged);
  const std::string working_blob = format::BlobFilePath(working);
  if (!damaged_blob.empty()) {
    CopyCompanion(damaged_blob, working_blob, remover);
  } else {
    // A blob file left from an earlier run is not the damaged table's.
    platform::DeleteFileQuietly(working_blob);
  }
}

// Steps 6 and 7: the old result goes, a copy of the intact table (and of its
// blob file, for a table with blobs) takes its place.
void PlaceIntactCopy(const std::string& intact, const std::string& result,
                     const std::string& result_blob) {
  ClearResult(result);
  if (!result_blob.empty()) ClearResult(result_blob);
  CopyTable(intact, result);
  if (result_blob.empty()) return;
  const std::string intact_blob = engine::FindBlobFile(intact);
  if (!intact_blob.empty()) CopyTable(intact_blob, result_blob);
}

void RunStatement(const char* prefix, const std::function<void()>& statement) {
  try {
    statement();
  } catch (const std::exception& e) {
    throw Error(prefix + std::string(e.what()));
  }
}

// Returns what the copy left out of the working copy, kept with doubt or
// set aside, and the blob values it could not read (those reach the result
// blank). Duplicate keys of the damaged table are set aside, not a reason
// to stop.
engine::SalvageReport Rebuild(const std::string& result, const std::string& working) {
  engine::Query query;
  query.setSetAsideDuplicateKeys(true);
  RunStatement("ОШИБКА SQL: DELETE FROM: ", [&] {
    query.setSql("DELETE FROM \"" + result + "\"");
    query.execSql();
  });
  RunStatement("ОШИБКА SQL: INSERT INTO: ", [&] {
    query.setSql("INSERT INTO \"" + result + "\" SELECT * FROM \"" + working + "\"");
    query.execSql();
  });
  engine::SalvageReport salvage = query.salvageReport();
  RunStatement("ОШИБКА SQL: SELECT * FROM: ", [&] {
    query.setSql("SELECT * FROM \"" + result + "\"");
    query.open();
  });
  return salvage;
}

// The user moves the result into place by hand right after the message, so
// it must survive a power cut from then on.
void FlushToDisk(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    if (path.empty()) continue;
    try {
      platform::File file = platform::File::Open(path, platform::OpenMode::kReadWrite);
      file.sync();
      file.close();
      platform::SyncDirectory(format::FolderPart(path));
    } catch (const SystemError& e) {
      throw Error("ОШИБКА записи файла \"" + path + "\" на диск: " + e.systemText());
    }
  }
}

}  // namespace

RepairOutcome RepairTable(const std::string& damaged, const std::string& intact,
                          const std::string& result) {
  const std::string working = WorkingPath(result);
  CheckNames(damaged, intact, result, working);
  for (const std::string& path : {damaged, intact, result}) RefuseQuoteInPath(path);

  FileRemover remover;
  AssembleWorkingCopy(damaged, intact, working, remover);
  const GraftReport graft = CheckWorkingCopy(working);
  std::string result_blob;
  if (graft.hasBlobFields) {
    PrepareWorkingBlobFile(damaged, working, remover);
    result_blob = format::BlobFilePath(result);
  }

  PlaceIntactCopy(intact, result, result_blob);
  RepairOutcome outcome;
  outcome.salvage = Rebuild(result, working);
  remover.removeAll();
  if (!platform::FileExists(result_blob)) result_blob.clear();
  FlushToDisk({result, result_blob});
  outcome.message = CompletionMessage(result, result_blob, outcome.salvage);
  return outcome;
}

std::string Repair(const std::string& damaged, const std::string& intact,
                   const std::string& result) {
  return RepairTable(damaged, intact, result).message;
}

}  // namespace goodsfix
