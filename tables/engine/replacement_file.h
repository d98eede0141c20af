// A file built beside the file it replaces and put in its place by one
// rename, so the replaced file is whole at every moment: before the rename
// the old one, after it the new one.
//
// The replacement "<name>.gfnew" is created new (never an existing file,
// never through a link) beside the file the target names in the end (a
// target that is a symbolic link is written through: the link stays, the
// file it leads to is replaced). It stays open and locked from its creation
// until this object is destroyed, and is removed then unless it was
// installed, only if its name still names the file we created. A file a
// process that died left under the replacement's name is removed first; a
// file anyone holds, a link, or a file with another name is never touched
// (the statement fails instead).
//
// Appends are buffered; writes at an offset (a header written last) flush
// the buffer first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tables/format/bytes.h"

namespace goodsfix::engine {

class ReplacementFile {
 public:
  // Creates the replacement of target. Throws SystemError.
  explicit ReplacementFile(const std::string& target);
  // Removes the replacement unless it was installed.
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // The file replaced: the target, through its links.
  const std::string& target() const { return target_; }
  std::uint64_t size() const { return written_ + buffer_.size(); }

  void append(format::Bytes bytes);
  void writeAt(std::uint64_t offset, format::Bytes bytes);
  // Shortens the file (drops what was written after length).
  void truncate(std::uint64_t length);
  // Writes everything out and flushes it to stable storage; the file stays
  // open and locked.
  void finish();
  // Renames the finished replacement over the target. held: our own lock
  // on the target, let go of first where a held file cannot be replaced.
  // The session holds the new file afterwards when it held the target, or
  // when forSession is set.
  void install(platform::File* held = nullptr, bool forSession = false);

 private:
  void flush();

  std::string target_;
  platform::File file_;
  std::vector<std::uint8_t> buffer_;
  std::uint64_t written_ = 0;
  bool installed_ = false;
};

}  // namespace goodsfix::engine
