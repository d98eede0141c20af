// Assembling the working copy of a repair.
//
//   working[0, 300)        = intact[0, 300)
//   working[300, size(d))  = damaged[300, size(d))
//
// The intact file must hold 300 bytes; a damaged file of 300 bytes or fewer
// gives a working copy of the intact header alone. Where the intact table's
// header is shorter than 300 bytes (a Paradox 3 table of few fields), the
// graft stops at its end and the damaged file's own bytes follow from there:
//
//   working[h, 300)        = damaged[h, 300)   (h = the intact headerSize)
//
// so that no block header or record of the intact table gets in; what the
// damage left of the damaged table's block 1 is judged as any block is.
//
// The header goes on past byte 300 in tables with long field lists and in
// every table's names (field types, table and field names, field numbers,
// sort order). Where the damaged file's part of it does not read, or reads
// as another structure than the intact table's, the working copy takes the
// intact table's whole header instead:
//
//   working[300, headerSize) = intact[300, headerSize)
//
// the records are read under the structure of the table they go into.
//
// A sector of the damaged file the disk will not give (a read error) costs
// the data block it lies in, no more: the block is zero bytes in the
// working copy, which the engine rejects whole, and the notes say which
// block, where and why. A read error in the header, or in every sector,
// stops the repair.
//
// Without an intact table:
//
//   working[0, h)          = the header written for the structure (h bytes)
//   working[h, ...)        = damaged[dataStart, size(d))
//
// and a sector the disk will not give costs its data block alike, named by
// its offset in the damaged file; only a file of which nothing from
// dataStart on reads stops the repair.
#include "tables/working_copy.h"

#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"
#include "tables/error.h"
#include "tables/format/header.h"
#include "tables/held_file.h"
#include "tables/repair_messages.h"
#include "tables/sector_read.h"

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

bool SameStructure(const format::TableHeader& a, const format::TableHeader& b) {
  if (a.fields.size() != b.fields.size() || a.sortOrderID != b.sortOrderID) return false;
  for (std::size_t i = 0; i < a.fields.size(); ++i) {
    const format::Field& x = a.fields[i];
    const format::Field& y = b.fields[i];
    if (x.type != y.type || x.size != y.size || x.name != y.name) return false;
  }
  return true;
}

std::size_t ReadAt(File& file, std::uint64_t offset, std::vector<std::uint8_t>& buffer) {
  try {
    return file.readAt(offset, buffer.data(), buffer.size());
  } catch (const SystemError&) {
    throw Error(kStreamReadError);
  }
}

// Why the working copy needs the intact table's header past the graft;
// empty when the damaged file's own part of it serves, or when the intact
// table's header does not read either (the graft check says so then).
std::string HeaderTailProblem(File& damaged, File& intact, std::vector<std::uint8_t>& whole) {
  std::vector<std::uint8_t> fixed(format::kGraftSize);
  if (ReadAt(intact, 0, fixed) != fixed.size()) return {};
  format::TableHeader fixedPart;
  try {
    fixedPart = format::DecodeFixedHeader(fixed);
  } catch (const format::FormatError&) {
    return {};
  }
  if (fixedPart.headerSize <= format::kGraftSize) return {};
  whole.resize(fixedPart.headerSize);
  if (ReadAt(intact, 0, whole) != whole.size()) return {};
  const format::HeaderVerdict theirs = format::JudgeTableHeader(whole);
  if (!theirs.sound()) return {};
  std::vector<std::uint8_t> ours(whole.size() - format::kGraftSize);
  const std::size_t got = ReadAt(damaged, format::kGraftSize, ours);
  if (got != ours.size()) return {};  // a file cut inside its header: the graft check judges it
  std::vector<std::uint8_t> grafted(whole.begin(), whole.begin() + format::kGraftSize);
  grafted.insert(grafted.end(), ours.begin(), ours.begin() + static_cast<std::ptrdiff_t>(got));
  const format::HeaderVerdict mine = format::JudgeTableHeader(grafted);
  if (!mine.sound()) return "the damaged table's header past byte 300 does not read (" + mine.problem + ")";
  if (!SameStructure(mine.header, theirs.header))
    return "the damaged table's header past byte 300 names other fields or another sort order than the intact table's";
  return {};
}

// Where the intact table's header ends when it ends inside the graft: a
// Paradox 3 header of a few fields is shorter than 300 bytes, and the
// graft's bytes past it are the intact table's block 1 (its block header
// and its first records), no part of the damaged table. 300 otherwise.
std::size_t GraftedHeaderEnd(File& intact) {
  std::vector<std::uint8_t> fixed(format::kGraftSize);
  if (ReadAt(intact, 0, fixed) != fixed.size()) return format::kGraftSize;
  format::TableHeader fixedPart;
  try {
    fixedPart = format::DecodeFixedHeader(fixed);
  } catch (const format::FormatError&) {
    return format::kGraftSize;
  }
  if (fixedPart.headerSize >= format::kGraftSize) return format::kGraftSize;
  fixed.resize(fixedPart.headerSize);
  return format::JudgeTableHeader(fixed).sound() ? fixedPart.headerSize : format::kGraftSize;
}

// The damaged file's own bytes where the graft ran on past the intact
// table's header: block 1 is the damaged table's, whatever the damage left
// of it, never the intact table's records.
void KeepDamagedBlockStart(File& damaged, File& working, std::size_t headerEnd) {
  if (headerEnd >= format::kGraftSize) return;
  std::vector<std::uint8_t> own(format::kGraftSize - headerEnd);
  own.resize(ReadAt(damaged, headerEnd, own));
  try {
    if (!own.empty()) working.writeAt(headerEnd, own.data(), own.size());
    if (headerEnd + own.size() < format::kGraftSize) working.truncate(headerEnd + own.size());
  } catch (const SystemError&) {
    throw Error(kStreamWriteError);
  }
}

// Copies the damaged file from offset from on to the working file. A run
// the disk will not give is read again a sector at a time; the sectors it
// still will not give go over as zero bytes and are returned. Nothing read
// at all is the end: the file is unreadable.
std::vector<UnreadRun> StreamDamaged(File& damaged, File& working, std::uint64_t from) {
  std::vector<UnreadRun> unread;
  std::uint64_t length = 0;
  try {
    length = damaged.size();
  } catch (const SystemError&) {
    throw Error(kStreamReadError);
  }
  std::vector<std::uint8_t> buffer(kStreamBufferSize);
  std::uint64_t offset = from;
  while (offset < length) {
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), length - offset));
    const std::size_t got = ReadSectorBySector(damaged, offset, buffer.data(), n, unread);
    if (got == 0) break;
    try {
      working.write(buffer.data(), got);
    } catch (const SystemError&) {
      throw Error(kStreamWriteError);
    }
    offset += got;
  }
  if (offset > from && UnreadBytesIn(unread, from, offset - from) == offset - from) throw Error(kStreamReadError);
  return unread;
}

// Where the data blocks lie: block 1 at damagedStart in the damaged file
// and at workingStart in the working copy.
struct BlockGrid {
  std::uint64_t damagedStart = 0, workingStart = 0, blockSize = 0;
};

// The block size a header's fixed part gives; a read error when it gives
// none (the header is what the sectors lost).
std::uint64_t BlockSizeOf(const std::uint8_t* header, std::size_t size, std::uint64_t* headerSize = nullptr) {
  format::TableHeader fixed;
  try {
    fixed = format::DecodeFixedHeader(format::Bytes(header, size));
  } catch (const format::FormatError&) {
    throw Error(kStreamReadError);
  }
  if (fixed.blockSize() == 0) throw Error(kStreamReadError);
  if (headerSize != nullptr) *headerSize = fixed.headerSize;
  return fixed.blockSize();
}

// The data blocks a run the disk would not give touches, each zero bytes
// in the working copy, whole (the engine rejects a zeroed block and keeps
// nothing of it), named by their offsets in the damaged file. A run before
// block 1 stops the repair: the table's structure would be a guess.
std::vector<UnreadableBlock> ZeroUnreadBlocks(const std::vector<UnreadRun>& unread, const BlockGrid& grid,
                                              File& working) {
  std::uint64_t length = 0;
  try {
    length = working.size();
  } catch (const SystemError&) {
    throw Error(kStreamWriteError);
  }
  std::vector<UnreadableBlock> blocks;
  const std::vector<char> zeros(static_cast<std::size_t>(grid.blockSize), '\0');
  for (const UnreadRun& u : unread) {
    if (u.offset < grid.damagedStart) throw Error(kStreamReadError);
    const std::uint64_t first = (u.offset - grid.damagedStart) / grid.blockSize;
    const std::uint64_t last = (u.offset + u.length - 1 - grid.damagedStart) / grid.blockSize;
    for (std::uint64_t b = first; b <= last; ++b) {
      const auto number = static_cast<std::uint32_t>(std::min<std::uint64_t>(b + 1, 0xFFFFFFFFu));
      if (!blocks.empty() && blocks.back().block == number) continue;
      blocks.push_back({number, std::max(u.offset, grid.damagedStart + b * grid.blockSize), u.reason});
      const std::uint64_t start = grid.workingStart + b * grid.blockSize;
      if (start >= length) continue;
      const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(grid.blockSize, length - start));
      try {
        working.writeAt(start, zeros.data(), n);
      } catch (const SystemError&) {
        throw Error(kStreamWriteError);
      }
    }
  }
  return blocks;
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
                         const std::string& working, WorkingCopyNotes* notes) {
  File damaged_file = OpenSource(damaged);
  File intact_file = OpenSource(intact, &damaged_file);
  std::vector<std::uint8_t> whole;
  const std::string problem = HeaderTailProblem(damaged_file, intact_file, whole);
  WorkingCopyNotes met;
  met.headerFromIntact = problem;
  File result = Filled(CreateTarget(working), [&](File& working_file) {
    std::vector<char> buffer(format::kGraftSize);
    try {
      intact_file.seek(0);
    } catch (const SystemError&) {
      throw Error(kStreamReadError);
    }
    if (ReadSome(intact_file, buffer, format::kGraftSize) != format::kGraftSize) {
      throw Error(kStreamReadError);
    }
    WriteAll(working_file, buffer, format::kGraftSize);
    const std::vector<UnreadRun> unread = StreamDamaged(damaged_file, working_file, format::kGraftSize);
    KeepDamagedBlockStart(damaged_file, working_file, GraftedHeaderEnd(intact_file));
    if (!problem.empty()) {
      try {
        working_file.writeAt(format::kGraftSize, whole.data() + format::kGraftSize, whole.size() - format::kGraftSize);
      } catch (const SystemError&) {
        throw Error(kStreamWriteError);
      }
    }
    if (!unread.empty()) {
      std::uint64_t headerSize = 0;
      const std::uint64_t blockSize =
          BlockSizeOf(reinterpret_cast<const std::uint8_t*>(buffer.data()), buffer.size(), &headerSize);
      met.unreadable = ZeroUnreadBlocks(unread, {headerSize, headerSize, blockSize}, working_file);
    }
  });
  if (notes != nullptr) *notes = std::move(met);
  return result;
}

File AssembleRebuiltCopy(const std::string& damaged, const std::vector<std::uint8_t>& header,
                         std::uint64_t dataStart, const std::string& working, WorkingCopyNotes* notes) {
  File damaged_file = OpenSource(damaged);
  WorkingCopyNotes met;
  File result = Filled(CreateTarget(working), [&](File& working_file) {
    try {
      working_file.write(header.data(), header.size());
    } catch (const SystemError&) {
      throw Error(kStreamWriteError);
    }
    const std::vector<UnreadRun> unread = StreamDamaged(damaged_file, working_file, dataStart);
    if (!unread.empty()) {
      const BlockGrid grid{dataStart, header.size(), BlockSizeOf(header.data(), header.size())};
      met.unreadable = ZeroUnreadBlocks(unread, grid, working_file);
    }
  });
  if (notes != nullptr) *notes = std::move(met);
  return result;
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
