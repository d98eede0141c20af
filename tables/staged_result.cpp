#include "tables/staged_result.h"

#include <optional>
#include <utility>

#include "platform/files.h"
#include "platform/paths.h"
#include "tables/engine/held_files.h"
#include "tables/engine/table_family.h"
#include "tables/error.h"
#include "tables/format/file_names.h"
#include "tables/held_file.h"
#include "tables/repair_messages.h"
#include "tables/working_copy.h"

namespace goodsfix {

namespace {

using platform::File;
using platform::SystemError;

// Copies from into a new file of ours at to, which the session holds.
void CopyHeld(const std::string& from, const std::string& to) {
  File source = File::Open(from, platform::OpenMode::kRead);
  File target = CreateOwnFile(to);
  try {
    CopyRest(source, target);
  } catch (...) {
    target.remove();
    throw;
  }
  engine::HoldFile(std::move(target));
}

void Discard(const std::string& path) noexcept {
  try {
    if (std::optional<File> file = engine::ReleaseHeldFile(path)) file->remove();
  } catch (...) {
    // Nothing of ours is there.
  }
}

// Puts a staged file in place: flushed, then renamed without replacing
// anything; it stays ours (held, removable) until the whole result is.
File Move(const std::string& staged, const std::string& to) {
  std::optional<File> file = engine::ReleaseHeldFile(staged);
  if (!file) throw SystemError(platform::kNotRegularFile, "rename", staged);
  try {
    file->sync();
    file->renameToNew(to);
  } catch (...) {
    file->remove();
    throw;
  }
  return std::move(*file);
}

}  // namespace

StagedResult::StagedResult(std::string staging)
    : staging_(std::move(staging)), stagingBlob_(format::BlobFilePath(staging_)) {}

StagedResult::~StagedResult() {
  if (placed_) return;
  Discard(staging_);
  Discard(stagingBlob_);
}

void StagedResult::copyIntact(const std::string& intact, bool blobs, const std::string& result) {
  std::string from = intact;
  try {
    CopyHeld(intact, staging_);
    from = engine::FindBlobFile(intact);
    if (blobs && !from.empty()) CopyHeld(from, stagingBlob_);
  } catch (const SystemError& e) {
    const bool read_failed = e.path() != staging_ && e.path() != stagingBlob_;
    throw Error(WithHeldFileAdvice(CopyFailedMessage(read_failed ? from : result, e.systemText()), e));
  }
}

void StagedResult::place(const std::string& table, const std::string& blob,
                         const std::string& result) {
  std::optional<File> placed_blob;
  try {
    if (engine::SessionHolds(stagingBlob_)) placed_blob = Move(stagingBlob_, blob);
    File placed_table = Move(staging_, table);
    placed_ = true;
    // Both files are complete and flushed; a folder that cannot be flushed
    // is still reported, the result stays.
    platform::SyncDirectory(platform::FolderPart(table));
    if (placed_blob) platform::SyncDirectory(platform::FolderPart(blob));
  } catch (const SystemError& e) {
    if (!placed_ && placed_blob) placed_blob->remove();
    throw Error(WriteToDiskFailedMessage(result, e.systemText()));
  }
}

}  // namespace goodsfix
