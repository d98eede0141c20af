// A file built beside the file it replaces and put in its place by one
// rename, so the replaced file is whole at every moment: before the rename
// the old one, after it the new one. A process that dies meanwhile leaves
// the old file and a stray "<name>.gfnew" beside it, which the next write
// of the same table overwrites.
//
// Appends are buffered; writes at an offset (a header written last) flush
// the buffer first. Never touches any file but the target and its
// replacement.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tables/format/bytes.h"

namespace goodsfix::engine {

class ReplacementFile {
 public:
  // Creates (or truncates) the replacement of target. Throws SystemError.
  explicit ReplacementFile(std::string target);
  // Removes the replacement unless it was installed.
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  const std::string& target() const { return target_; }
  std::uint64_t size() const { return written_ + buffer_.size(); }

  void append(format::Bytes bytes);
  void writeAt(std::uint64_t offset, format::Bytes bytes);
  // Shortens the file (drops what was written after length).
  void truncate(std::uint64_t length);
  // Writes everything out, flushes it to stable storage and closes the file.
  void finish();
  // Renames the finished replacement over the target.
  void install();

 private:
  void flush();

  std::string target_;
  std::string path_;
  platform::File file_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t written_ = 0;
  bool installed_ = false;
};

}  // namespace goodsfix::engine
