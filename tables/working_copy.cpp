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
#include "tables/error.h"
#include "tables/format/file_names.h"
#include "tables/format/header.h"

namespace goodsfix {

namespace {

using platform::File;
using platform::OpenMode;
using platform::Sharing;
using platform::SystemError;

const char kStreamReadError[] = "Stream read error";
const char kStreamWriteError[] = "Stream write error";

// Names the absolute form of path; an empty path stays empty rather than
// naming the current folder, which nobody asked to open.
std::string OpenFailure(const char* what, const std::string& path, const SystemError& e) {
  const std::string named = path.empty() ? path : platform::AbsolutePath(path);
  return std::string(what) + " \"" + named + "\". " + e.systemText();
}

File OpenSource(const std::string& path) {
  try {
    return File::Open(path, OpenMode::kRead, Sharing::kExclusive);
  } catch (const SystemError& e) {
    throw Error(OpenFailure("Cannot open file", path, e));
  }
}

File CreateTarget(const std::string& path, FileRemover& remover) {
  try {
    File file = File::Open(path, OpenMode::kCreate, Sharing::kExclusive);
    remover.add(path);
    return file;
  } catch (const SystemError& e) {
    throw Error(OpenFailure("Cannot create file", path, e));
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
void StreamRest(File& source, File& target, std::vector<char>& buffer) {
  for (;;) {
    const std::size_t got = ReadSome(source, buffer, buffer.size());
    if (got == 0) return;
    WriteAll(target, buffer, got);
  }
}

// Closes the target; a failed close may have lost written data.
void CloseTarget(File& target) {
  try {
    target.close();
  } catch (const SystemError&) {
    throw Error(kStreamWriteError);
  }
}

}  // namespace

std::string WorkingPath(const std::string& result) {
  return format::FolderPart(result) + "Tmp_" + format::NamePart(result);
}

FileRemover::~FileRemover() { removeAll(); }

void FileRemover::removeAll() noexcept {
  for (const std::string& path : paths_) platform::DeleteFileQuietly(path);
  paths_.clear();
}

void AssembleWorkingCopy(const std::string& damaged, const std::string& intact,
                         const std::string& working, FileRemover& remover) {
  File damaged_file = OpenSource(damaged);
  File intact_file = OpenSource(intact);
  File working_file = CreateTarget(working, remover);
  std::vector<char> buffer(kStreamBufferSize);
  if (ReadSome(intact_file, buffer, format::kGraftSize) != format::kGraftSize) throw Error(kStreamReadError);
  WriteAll(working_file, buffer, format::kGraftSize);
  try {
    damaged_file.seek(format::kGraftSize);
  } catch (const SystemError&) {
    throw Error(kStreamReadError);
  }
  StreamRest(damaged_file, working_file, buffer);
  CloseTarget(working_file);
}

void CopyCompanion(const std::string& from, const std::string& to, FileRemover& remover) {
  File source = OpenSource(from);
  File target = CreateTarget(to, remover);
  std::vector<char> buffer(kStreamBufferSize);
  StreamRest(source, target, buffer);
  CloseTarget(target);
}

}  // namespace goodsfix
