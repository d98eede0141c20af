/*
 * Collects appended bytes in a buffer, writes them to a new file beside the target, and renames
 * that file over it. written_ counts the bytes in the file and buffer_ holds those that follow, so
 * writeAt and truncate flush before they touch the file. finish must come before install, which
 * writes out nothing itself.
 */
#include "tables/engine/replacement_file.h"

#include <optional>
#include <utility>

#include "tables/engine/held_files.h"
#include "tables/format/file_names.h"

namespace goodsfix::engine {

namespace {

constexpr std::size_t kBufferSize = 1 << 18;

platform::File CreateBeside(const std::string& target) {
  const std::string path = format::ReplacementPath(target);
  platform::RemoveLeftover(path);
  return platform::File::Open(path, platform::OpenMode::kCreateNew, platform::Sharing::kDenyWrite);
}

}  // namespace

ReplacementFile::ReplacementFile(const std::string& target)
    : target_(platform::FinalPath(target)), file_(CreateBeside(target_)) {
  buffer_.reserve(kBufferSize);
}

ReplacementFile::~ReplacementFile() {
  if (!installed_) file_.remove();
}

void ReplacementFile::append(format::Bytes bytes) {
  if (buffer_.size() + bytes.size() > kBufferSize) flush();
  // A piece this large skips the buffer, which is empty by now, so the order of the bytes is kept.
  if (bytes.size() >= kBufferSize) {
    file_.write(bytes.data(), bytes.size());
    written_ += bytes.size();
    return;
  }
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

void ReplacementFile::writeAt(std::uint64_t offset, format::Bytes bytes) {
  flush();
  file_.writeAt(offset, bytes.data(), bytes.size());
  if (offset + bytes.size() > written_) {
    written_ = offset + bytes.size();
    file_.seek(written_);
  }
}

void ReplacementFile::truncate(std::uint64_t length) {
  flush();
  file_.truncate(length);
  file_.seek(length);
  written_ = length;
}

void ReplacementFile::flush() {
  if (buffer_.empty()) return;
  file_.write(buffer_.data(), buffer_.size());
  written_ += buffer_.size();
  buffer_.clear();
}

void ReplacementFile::finish() {
  flush();
  file_.sync();
}

void ReplacementFile::install(platform::File* held, bool forSession) {
  std::optional<platform::File> session = ReleaseHeldFile(target_);
  if (!platform::kHeldFilesCanBeReplaced) {
    if (held) held->close();
    if (session) session->close();
  }
  try {
    file_.renameTo(target_);
  } catch (...) {
    // Where the session's file was closed for the rename, there is no lock to give back.
    if (session && session->isOpen()) HoldFile(std::move(*session));
    throw;
  }
  // Set before HoldFile, so that a throw there does not make the destructor remove the installed
  // file.
  installed_ = true;
  if (session || forSession) HoldFile(std::move(file_));
}

}  // namespace goodsfix::engine
