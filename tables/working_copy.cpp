// Assembling the working copy of a repair.
//
//   working[0, 300)        = intact[0, 300)
//   working[300, size(d))  = damaged[300, size(d))
//
// The intact file must hold 300 bytes; a damaged file of 300 bytes or fewer
// gives a working copy of the intact header alone.
#include "tables/working_copy.h"

#include <vector>

#include "platform/files.h"
#include "platform/paths.h"
#include "tables/error.h"
#include "tables/format/header.h"
#include "tables/held_file.h"
#include "tables/repair_messages.h"

namespace goodsfix {

namespace {

using platform::File;
using platform::OpenMode;
using platform::Sharing;
using platform::SystemError;

// Opens a source without sharing. A file held by another program gets the
// advice to close it; one that this repair holds already (the same file
// given twice, under one name or two) is said to be that file.
File OpenSource(const std::string& path, const File* ours = nullptr) {
  try {
    return File::Open(path, OpenMode::kRead, Sharing::kExclusive);
  } catch (const SystemError& e) {
    const bool held_by_us = ours && e.heldByAnother() && platform::PathFileId(path) == ours->id();
    const std::string message = CannotOpenFileMessage(path, e.systemText());
    throw Error(held_by_us ? SourcesAreOneFileMessage(message) : WithHeldFileAdvice(message, e));
  }
}

File CreateTarget(const std::string& path) {
  try {
    return CreateOwnFile(path);
  } catch (const SystemError& e) {
    throw Error(WithHeldFileAdvice(CannotCreateFileMessage(path, e.systemText()), e));
  }
}

std::size_t ReadSome(File& file, std::vector<char>& buffer, std::size_t n) {
  try {
    return file.read(buffer.data(), n);
  } catch (const SystemError&) {
    throw Error(kStreamReadError);
  }
}

void WriteAll(File& file, const std::vector<char>& buffer, std::size_t n) {
  try {
    file.write(buffer.data(), n);
  } catch (const SystemError&) {
    throw Error(kStreamWriteError);
  }
}

// Appends everything from source's current position to its end.
void StreamRest(File& source, File& target) {
  try {
    CopyRest(source, target);
  } catch (const SystemError& e) {
    throw Error(e.path() == target.path() ? kStreamWriteError : kStreamReadError);
  }
}

// Runs fill on a new file of ours, which is returned, or removed when fill
// fails.
template <typename Fill>
File Filled(File target, Fill fill) {
  try {
    fill(target);
  } catch (...) {
    target.remove();
    throw;
  }
  return target;
}

}  // namespace

std::string WorkingPath(const std::string& result) {
  return platform::FolderPart(result) + "Tmp_" + platform::NamePart(result);
}

void CreatedFiles::removeAll() noexcept {
  for (File& file : files_) file.remove();
  files_.clear();
}

File CreateOwnFile(const std::string& path) {
  platform::RemoveLeftover(path);
  return File::Open(path, OpenMode::kCreateNew, Sharing::kDenyWrite);
}

File AssembleWorkingCopy(const std::string& damaged, const std::string& intact,
                         const std::string& working) {
  File damaged_file = OpenSource(damaged);
  File intact_file = OpenSource(intact, &damaged_file);
  return Filled(CreateTarget(working), [&](File& working_file) {
    std::vector<char> buffer(format::kGraftSize);
    if (ReadSome(intact_file, buffer, format::kGraftSize) != format::kGraftSize) {
      throw Error(kStreamReadError);
    }
    WriteAll(working_file, buffer, format::kGraftSize);
    try {
      damaged_file.seek(format::kGraftSize);
    } catch (const SystemError&) {
      throw Error(kStreamReadError);
    }
    StreamRest(damaged_file, working_file);
  });
}

File CopyCompanion(const std::string& from, const std::string& to) {
  File source = OpenSource(from);
  return Filled(CreateTarget(to), [&](File& target) { StreamRest(source, target); });
}

void CopyRest(File& source, File& target) {
  std::vector<char> buffer(kStreamBufferSize);
  while (const std::size_t got = source.read(buffer.data(), buffer.size())) {
    target.write(buffer.data(), got);
  }
}

}  // namespace goodsfix
