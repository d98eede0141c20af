// The working copy of a repair: the intact table's first 300 bytes followed
// by the damaged table's bytes from offset 300 on, in "Tmp_" + the result's
// name beside the result.
//
// The sources are held open without sharing while they are read; they are
// only ever read. The working copy is created new and held locked for the
// whole repair. The copy is streamed through a fixed buffer, so a table of
// any size needs the same memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace goodsfix {

// The folder part of result, then "Tmp_", then its file-name part
// (tables/format/file_names.h).
std::string WorkingPath(const std::string& result);

// The files a repair creates: each is created new (what an interrupted run
// left under its name is cleared first; anything else there is refused), held
// open and locked against other writers from its creation, and removed when
// this object goes, however the repair ends, only if its name still names
// the file we created.
class CreatedFiles {
 public:
  CreatedFiles() = default;
  ~CreatedFiles() { removeAll(); }
  CreatedFiles(const CreatedFiles&) = delete;
  CreatedFiles& operator=(const CreatedFiles&) = delete;

  void add(platform::File file) { files_.push_back(std::move(file)); }
  // Removes the files now.
  void removeAll() noexcept;

 private:
  std::vector<platform::File> files_;
};

// Creates path as a file of ours (see CreatedFiles); throws SystemError.
platform::File CreateOwnFile(const std::string& path);

// Steps 4 and 5 of the repair: opens damaged and intact for reading without
// sharing and creates the working file (CreateOwnFile), and assembles the
// working copy. The working file stays open and locked: it is returned, or
// removed on failure. Throws goodsfix::Error with the user's message; the
// sources are closed again whatever happens; notes, if given, gets what the
// copy met (working_copy.cpp).
struct UnreadableBlock {
  std::uint32_t block = 0;   // 1-based
  std::uint64_t offset = 0;  // of the first byte the system would not give
  std::string reason;        // the system's words
};
struct WorkingCopyNotes {
  // Why the working copy took the intact table's whole header; empty when
  // the damaged file's own header served.
  std::string headerFromIntact;
  // Data blocks the damaged file would not give, whole or in part: zero
  // bytes in the working copy, where the engine rejects them.
  std::vector<UnreadableBlock> unreadable;
};
platform::File AssembleWorkingCopy(const std::string& damaged, const std::string& intact,
                                   const std::string& working, WorkingCopyNotes* notes = nullptr);

// The working copy of a repair without an intact table: header (written
// from the table's structure) followed by the damaged table's bytes from
// dataStart on, where its block 1 starts. Opens, creates and fails as
// AssembleWorkingCopy does; notes, if given, gets the data blocks the
// damaged file would not give (offsets in the damaged file).
platform::File AssembleRebuiltCopy(const std::string& damaged, const std::vector<std::uint8_t>& header,
                                   std::uint64_t dataStart, const std::string& working,
                                   WorkingCopyNotes* notes = nullptr);

// A plain streamed copy of a companion file (the damaged table's blob file
// for the working copy) into a new file of ours, source held without
// sharing, with the same messages as the working copy's assembly.
platform::File CopyCompanion(const std::string& from, const std::string& to);

// Streams every byte of source from its current position into target;
// throws SystemError.
void CopyRest(platform::File& source, platform::File& target);

// The size of the buffer the copies stream through.
inline constexpr std::size_t kStreamBufferSize = std::size_t{1} << 20;

}  // namespace goodsfix
