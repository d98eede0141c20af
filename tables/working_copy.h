// The working copy of a repair: the intact table's first 300 bytes followed
// by the damaged table's bytes from offset 300 on, in "Tmp_" + the result's
// name beside the result.
//
// The sources are held open without sharing while they are read; they are
// only ever read. The copy is streamed through a fixed buffer, so a table of
// any size needs the same memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace goodsfix {

// The folder part of result, then "Tmp_", then its file-name part
// (tables/format/file_names.h).
std::string WorkingPath(const std::string& result);

// Deletes the files it is given when it goes out of scope, however the
// operation ends; a failed deletion is ignored.
class FileRemover {
 public:
  FileRemover() = default;
  ~FileRemover();
  FileRemover(const FileRemover&) = delete;
  FileRemover& operator=(const FileRemover&) = delete;

  void add(const std::string& path) { paths_.push_back(path); }
  // Deletes the files now.
  void removeAll() noexcept;

 private:
  std::vector<std::string> paths_;
};

// Steps 4 and 5 of the repair: opens damaged and intact for reading and the
// working file for writing, all three without sharing, and assembles the
// working copy. The working file is handed to remover the moment it exists.
// Throws goodsfix::Error with the user's message; every file opened here is
// closed again whatever happens.
void AssembleWorkingCopy(const std::string& damaged, const std::string& intact,
                         const std::string& working, FileRemover& remover);

// A plain streamed copy of a companion file (the damaged table's blob file
// for the working copy), source held without sharing, with the same
// messages as the working copy's assembly.
void CopyCompanion(const std::string& from, const std::string& to, FileRemover& remover);

// The size of the buffer the copies stream through.
inline constexpr std::size_t kStreamBufferSize = std::size_t{1} << 20;

}  // namespace goodsfix
