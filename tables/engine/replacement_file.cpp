#include "tables/engine/replacement_file.h"

#include <utility>

#include "tables/format/file_names.h"

namespace goodsfix::engine {

namespace {
constexpr std::size_t kBufferSize = 1 << 18;
}

ReplacementFile::ReplacementFile(std::string target)
    : target_(std::move(target)), path_(format::ReplacementPath(target_)) {
  file_ = platform::File::Open(path_, platform::OpenMode::kCreate, platform::Sharing::kExclusive);
  buffer_.reserve(kBufferSize);
}

ReplacementFile::~ReplacementFile() {
  if (installed_) return;
  if (file_.isOpen()) {
    try {
      file_.close();
    } catch (...) {
      // The file goes away below; its contents do not matter.
    }
  }
  platform::DeleteFileQuietly(path_);
}

void ReplacementFile::append(format::Bytes bytes) {
  if (buffer_.size() + bytes.size() > kBufferSize) flush();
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
  file_.close();
}

void ReplacementFile::install() {
  platform::RenameFile(path_, target_);
  installed_ = true;
}

}  // namespace goodsfix::engine
