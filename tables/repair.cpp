// The repair behind "Восстановить".
//
//  1. Name the files (repair_names.h): the working copy "Tmp_" + the
//     result's name, and the staged result the result is built in.
//  2. Refuse any file the repair or the engine may write that is a file of
//     the damaged or the intact table's family; nothing is opened before
//     this passes.
//  3. Refuse paths with a double quote (they cannot be named in a
//     statement), names of files to create that the system would refuse
//     as too long, and a result path that cannot hold a file (empty, a
//     folder, a device or a pipe, which is never deleted).
//  Without an intact table the damaged file's structure is inferred or read
//  from a structure file, and a header written for it (rebuilt_header.h)
//  takes the intact table's place in steps 4-5 and 7.
//  4-5. Assemble the working copy (working_copy.h); it is created new, held
//     locked for the whole repair, and removed however the repair ends. It
//     takes the intact table's whole header where the damaged file's part
//     past the graft does not serve (the outcome says so), and zero bytes
//     for a data block the disk will not give (its entry in the salvage
//     report names the read error and its offset in the damaged file), with
//     an intact table or without one.
//     Check that the damaged body holds together under the grafted header
//     (graft_check.h), and give the working copy the damaged blob file.
//  6. Delete an old file at the result path.
//  7. Copy the intact table (and its blob file) to the staged result, or
//     create it from the written header (and a fresh blob file).
//  8. Through the engine: empty the staged result, copy in every record it
//     reads from the working copy, and open it once.
//  9. Flush the staged result and give it the result's name; delete the
//     working copy.
// 10. Return the completion message (completion_message.h), with what the
//     copy left out when it did.
//
// The damaged and intact files are only ever read. Steps 1 to 5 leave an
// existing result untouched; from step 6 on an old result is gone, and the
// result path holds nothing until the new result is complete.
#include "tables/repair.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/interrupt.h"
#include "platform/paths.h"
#include "tables/completion_message.h"
#include "tables/engine/query.h"
#include "tables/engine/table_family.h"
#include "tables/error.h"
#include "tables/format/file_names.h"
#include "tables/graft_check.h"
#include "tables/held_file.h"
#include "tables/path_quote.h"
#include "tables/rebuilt_header.h"
#include "tables/repair_messages.h"
#include "tables/repair_names.h"
#include "tables/staged_result.h"
#include "tables/working_copy.h"

namespace goodsfix {

namespace {

using platform::SystemError;

// A result path that cannot take a table file is refused before anything is
// opened: never waited on, never deleted.
void RefuseResultThatIsNoFile(const RepairFiles& f) {
  if (const int reason = platform::NotAFileReason(f.resultFile)) {
    throw Error(CopyFailedMessage(f.result, platform::SystemErrorText(reason)));
  }
}

GraftReport CheckWorkingCopy(const std::string& working, const GraftMessages& messages) {
  try {
    return CheckGraft(working, messages);
  } catch (const SystemError&) {
    throw Error(kStreamReadError);
  }
}

// Deletes the old file at path (the result, or its blob file); the message
// names what the user gave.
void ClearResult(const std::string& path, const std::string& named) {
  if (!platform::FileExists(path)) return;
  try {
    platform::DeleteFile(path);
  } catch (const SystemError& e) {
    throw Error(WithHeldFileAdvice(DeleteOldFileFailedMessage(named, e.systemText()), e));
  }
}

// The working copy reads its blobs from a copy of the damaged table's blob
// file under the working name.
void PrepareWorkingBlobFile(const std::string& damaged, const std::string& working,
                            CreatedFiles& own) {
  const std::string damaged_blob = engine::FindBlobFile(damaged);
  const std::string working_blob = format::BlobFilePath(working);
  if (!damaged_blob.empty()) {
    own.add(CopyCompanion(damaged_blob, working_blob));
  } else {
    // Only what an interrupted run left can be there: it is not the damaged
    // table's.
    try {
      platform::RemoveLeftover(working_blob);
    } catch (const SystemError& e) {
      throw Error(WithHeldFileAdvice(CannotCreateFileMessage(working_blob, e.systemText()), e));
    }
  }
}

void RunStatement(const char* prefix, const std::function<void()>& statement) {
  try {
    statement();
  } catch (const platform::Interrupted&) {
    throw;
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
  RunStatement(kDeleteStatementFailed, [&] {
    query.setSql("DELETE FROM \"" + result + "\"");
    query.execSql();
  });
  RunStatement(kInsertStatementFailed, [&] {
    query.setSql("INSERT INTO \"" + result + "\" SELECT * FROM \"" + working + "\"");
    query.execSql();
  });
  engine::SalvageReport salvage = query.salvageReport();
  RunStatement(kSelectStatementFailed, [&] {
    query.setSql("SELECT * FROM \"" + result + "\"");
    query.open();
  });
  return salvage;
}

// A block the damaged file would not give reaches the engine as zero bytes
// and is rejected as a zeroed block: its entry says what happened instead,
// and keeps no bytes (the zeros are not the file's).
void NameReadErrors(const std::vector<UnreadableBlock>& unreadable, engine::SalvageReport& salvage) {
  for (engine::SalvageEntry& entry : salvage.entries) {
    if (entry.reason != engine::SalvageReason::kZeroedBlock) continue;
    for (const UnreadableBlock& u : unreadable) {
      if (u.block != entry.block) continue;
      entry.detail = "the disk gave a read error at offset " + std::to_string(u.offset) + " (" + u.reason +
                     "): the block could not be read";
      entry.bytes.clear();
    }
  }
}

// What the result's structure comes from: steps 4-5 (the working copy) and
// step 7 (the staged result).
struct Source {
  std::function<platform::File(const std::string& working, WorkingCopyNotes& notes)> assemble;
  std::function<void(StagedResult&, bool blobs)> stage;
  GraftMessages refusals;  // the working copy's check's refusals
  // Where block 1 starts in the working copy and in the damaged file: the
  // report names offsets in the damaged file.
  std::uint64_t workingStart = 0, damagedStart = 0;
};

void ToDamagedOffsets(engine::SalvageReport& salvage, const Source& source) {
  for (engine::SalvageEntry& entry : salvage.entries) {
    if (entry.offset >= source.workingStart) entry.offset = entry.offset - source.workingStart + source.damagedStart;
  }
}

// Steps 4 to 10, once the names are checked.
RepairOutcome Run(const RepairFiles& files, const Source& source, const StructureNote* note) {
  CreatedFiles own;
  WorkingCopyNotes notes;
  own.add(source.assemble(files.working, notes));
  const GraftReport graft = CheckWorkingCopy(files.working, source.refusals);
  std::string result_blob;
  if (graft.hasBlobFields) {
    PrepareWorkingBlobFile(files.damaged, files.working, own);
    result_blob = format::BlobFilePath(files.result);
  }
  const std::string result_blob_file = result_blob.empty() ? "" : platform::FinalPath(result_blob);

  ClearResult(files.resultFile, files.result);
  if (!result_blob.empty()) ClearResult(result_blob_file, result_blob);
  StagedResult staged(files.staging);
  source.stage(staged, graft.hasBlobFields);
  RepairOutcome outcome;
  outcome.salvage = Rebuild(staged.path(), files.working);
  outcome.headerFromIntact = notes.headerFromIntact;
  NameReadErrors(notes.unreadable, outcome.salvage);
  ToDamagedOffsets(outcome.salvage, source);
  staged.place(files.resultFile, result_blob_file, files.result);
  own.removeAll();
  if (!platform::FileExists(result_blob)) result_blob.clear();
  MendedDamage mended;
  mended.headerFromIntact = !outcome.headerFromIntact.empty();
  outcome.message = CompletionMessage(files.result, result_blob, outcome.salvage, note, mended);
  return outcome;
}

std::function<structure::Inference(const std::string&)>& InferenceInUse() {
  static std::function<structure::Inference(const std::string&)> infer = structure::InferStructure;
  return infer;
}

// The names a structure's fields were given, for the message: the first
// and the last field's.
StructureNote NoteOn(const RebuiltHeader& rebuilt, const std::string& structureFile) {
  StructureNote note;
  note.structureFile = structureFile;
  note.fields = rebuilt.structure.fields.size();
  note.namesRecovered = rebuilt.namesRecovered;
  note.firstName = rebuilt.structure.fields.front().name;
  note.lastName = rebuilt.structure.fields.back().name;
  note.choices = rebuilt.choices;
  note.doubts = rebuilt.doubts;
  return note;
}

// The repair without an intact table: the structure given in structureFile,
// or inferred from the damaged file when that is empty.
RepairOutcome RepairRebuilt(const std::string& damaged, const std::string& result,
                            const std::string& structureFile) {
  RepairFiles files = NameRepairFiles(damaged, "", result);
  files.structureFile = structureFile;
  CheckNames(files);
  for (const std::string& path : {damaged, result}) RefuseQuoteInPath(path);
  CheckNameLengths(files);
  RefuseResultThatIsNoFile(files);
  std::optional<format::TableStructure> given;
  if (!structureFile.empty()) given = ReadStructureFile(structureFile);
  const RebuiltHeader rebuilt = RebuildHeader(
      damaged, {given ? &*given : nullptr, structureFile, InferenceInUse()}, platform::NamePart(files.resultFile));
  const StructureNote note = NoteOn(rebuilt, structureFile);
  RepairOutcome outcome = Run(files,
             {[&](const std::string& working, WorkingCopyNotes& notes) {
                return AssembleRebuiltCopy(damaged, rebuilt.bytes, rebuilt.dataStart, working, &notes);
              },
              [&](StagedResult& staged, bool blobs) { staged.createEmpty(rebuilt.bytes, blobs, result); },
              kRebuiltGraftMessages, rebuilt.bytes.size(), rebuilt.dataStart},
             &note);
  outcome.structureInDoubt = !rebuilt.doubts.empty();
  return outcome;
}

}  // namespace

RepairResult ResultOf(const engine::SalvageReport& salvage) {
  if (salvage.lostSomething()) return RepairResult::kLossy;
  if (salvage.recordsDoubtful() > 0) return RepairResult::kDoubtful;
  return RepairResult::kWhole;
}

RepairResult RepairOutcome::result() const {
  const RepairResult copied = ResultOf(salvage);
  return copied == RepairResult::kWhole && structureInDoubt ? RepairResult::kDoubtful : copied;
}

RepairOutcome RepairTable(const std::string& damaged, const std::string& intact,
                          const std::string& result) {
  if (intact.empty()) return RepairWithoutIntact(damaged, result);
  const RepairFiles files = NameRepairFiles(damaged, intact, result);
  CheckNames(files);
  for (const std::string& path : {damaged, intact, result}) RefuseQuoteInPath(path);
  CheckNameLengths(files);
  RefuseResultThatIsNoFile(files);
  return Run(files,
             {[&](const std::string& working, WorkingCopyNotes& notes) {
                return AssembleWorkingCopy(damaged, intact, working, &notes);
              },
                     [&](StagedResult& staged, bool blobs) { staged.copyIntact(intact, blobs, result); },
                     GraftMessages{}},
             nullptr);
}

RepairOutcome RepairWithStructure(const std::string& structureFile, const std::string& damaged,
                                  const std::string& result) {
  return RepairRebuilt(damaged, result, structureFile);
}

RepairOutcome RepairWithoutIntact(const std::string& damaged, const std::string& result) {
  return RepairRebuilt(damaged, result, "");
}

void SetStructureInference(std::function<structure::Inference(const std::string&)> infer) {
  InferenceInUse() = infer ? std::move(infer) : structure::InferStructure;
}

std::string Repair(const std::string& damaged, const std::string& intact,
                   const std::string& result) {
  return RepairTable(damaged, intact, result).message;
}

}  // namespace goodsfix
