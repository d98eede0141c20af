#include "tables/rebuilt_header.h"

#include <algorithm>
#include <optional>

#include "platform/files.h"
#include "tables/error.h"
#include "tables/format/data_block.h"
#include "tables/format/header.h"
#include "tables/format/header_write.h"
#include "tables/graft_check.h"
#include "tables/held_file.h"
#include "tables/repair_messages.h"
#include "tables/structure/structure_text.h"

namespace goodsfix {

namespace {

using format::TableStructure;
using platform::File;
using platform::SystemError;

// The damaged file, held without sharing while it is read, as the working
// copy's assembly holds it; one another program holds gets the advice.
File OpenDamaged(const std::string& path) {
  try {
    return File::Open(path, platform::OpenMode::kRead, platform::Sharing::kExclusive);
  } catch (const SystemError& e) {
    throw Error(WithHeldFileAdvice(CannotOpenFileMessage(path, e.systemText()), e));
  }
}

// The bytes read at offset; nothing when the disk gives a read error there
// (what it will not give is evidence lost, not a reason to stop).
std::optional<std::size_t> ReadAt(File& file, std::uint64_t offset, std::vector<std::uint8_t>& buffer) {
  try {
    return file.readAt(offset, buffer.data(), buffer.size());
  } catch (const SystemError&) {
    return std::nullopt;
  }
}

// Step 1: what the damaged header's fixed part, where it survived, says.
struct OwnHeader {
  std::uint64_t headerSize = 0;  // 0 when the fixed part is no table's
  bool encrypted = false;
};

// A header the disk will not give says nothing.
OwnHeader ReadOwnHeader(File& file, std::uint64_t length) {
  std::vector<std::uint8_t> start(format::kFixedHeaderSize + format::kExtensionSize);
  const auto got = ReadAt(file, 0, start);
  if (!got) return {};
  start.resize(*got);
  format::TableHeader h;
  try {
    h = format::DecodeFixedHeader(start);
    format::CheckPlausibleTable(h);
  } catch (const format::FormatError&) {
    return {};
  }
  const bool aligned = h.fileVersionID == 3 || h.headerSize % 0x800 == 0;
  return {aligned && h.headerSize <= length ? h.headerSize : 0u, h.encrypted()};
}

std::string Lowered(std::string name) {
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return name;
}

// Fields the inference left without a name get Field<position>, or with a
// letter after it where a field has that name already.
void NameUnnamedFields(TableStructure& s) {
  auto taken = [&s](const std::string& name) {
    return std::any_of(s.fields.begin(), s.fields.end(),
                       [&](const format::FieldSpec& f) { return Lowered(f.name) == Lowered(name); });
  };
  for (std::size_t i = 0; i < s.fields.size(); ++i) {
    if (!s.fields[i].name.empty()) continue;
    std::string name = "Field" + std::to_string(i + 1);
    for (char suffix = 'a'; taken(name) && suffix <= 'z'; ++suffix) name = "Field" + std::to_string(i + 1) + suffix;
    s.fields[i].name = name;
  }
}

// What the sample of blocks at one place in the file says.
struct Fit {
  std::uint64_t blocks = 0;   // data blocks in the file from there
  std::uint64_t judged = 0;   // of them, in the sample
  std::uint64_t parsed = 0, holdingSmaller = 0, withRecords = 0;
  // Links of blocks with records to a neighbour, and of them those the
  // neighbour returns: blocks of another size are numbered otherwise.
  std::uint64_t links = 0, linksReturned = 0;
  // Blocks of the sample the disk would not give whole: not judged.
  std::uint64_t unreadable = 0;

  bool linksFit() const { return linksReturned * 2 >= links; }
  bool fits() const { return blocks > 0 && !BlocksMismatch(judged, parsed, holdingSmaller) && linksFit(); }
};

// The header of block number: nothing when the file does not hold it, and
// no value at all when the disk will not give it.
struct HeaderRead {
  bool readable = true;
  std::optional<format::BlockHeader> head;
};
HeaderRead BlockHeaderAt(File& file, std::uint64_t dataStart, std::uint64_t blockSize, std::uint64_t number) {
  std::vector<std::uint8_t> head(format::kBlockHeaderSize);
  const auto got = ReadAt(file, dataStart + (number - 1) * blockSize, head);
  if (!got) return {false, std::nullopt};
  if (*got < head.size()) return {};
  return {true, format::DecodeBlockHeader(head)};
}

// Counts block number's links to its neighbours and those that come back;
// a link to a block the disk will not give is not counted.
void JudgeLinks(File& file, std::uint64_t dataStart, std::uint64_t blockSize, std::uint64_t number,
                const format::BlockHeader& head, Fit& fit) {
  for (const bool forward : {true, false}) {
    const std::uint64_t other = forward ? head.next : head.prev;
    if (other == 0) continue;
    if (other > fit.blocks || other == number) {
      ++fit.links;
      continue;
    }
    const HeaderRead back = BlockHeaderAt(file, dataStart, blockSize, other);
    if (!back.readable) continue;
    ++fit.links;
    if (back.head && (forward ? back.head->prev : back.head->next) == number) ++fit.linksReturned;
  }
}

// Step 3: judges up to kFitSample blocks spread evenly over the file, as if
// block 1 started at dataStart.
Fit JudgeAt(File& file, std::uint64_t length, format::TableHeader header, std::uint64_t dataStart) {
  Fit fit;
  const std::uint64_t blockSize = header.blockSize();
  if (length <= dataStart) return fit;
  const std::uint64_t body = length - dataStart;
  fit.blocks = body / blockSize + (body % blockSize >= format::kBlockHeaderSize ? 1 : 0);
  header.headerSize = static_cast<std::uint16_t>(dataStart);
  const std::size_t capacity = format::BlockCapacity(header.blockSize(), header.recordSize);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(blockSize));
  const std::uint64_t judged = std::min(fit.blocks, kFitSample);
  for (std::uint64_t i = 0; i < judged; ++i) {
    const std::uint64_t number = judged < 2 ? 1 : 1 + i * (fit.blocks - 1) / (judged - 1);
    const std::uint64_t offset = dataStart + (number - 1) * blockSize;
    buffer.resize(static_cast<std::size_t>(std::min(blockSize, length - offset)));
    const auto got = ReadAt(file, offset, buffer);
    if (!got) {
      ++fit.unreadable;
      continue;
    }
    buffer.resize(*got);
    if (buffer.size() < format::kBlockHeaderSize) continue;
    ++fit.judged;
    if (!BlockParses(buffer, header)) continue;
    ++fit.parsed;
    const format::BlockHeader head = format::DecodeBlockHeader(buffer);
    if (format::RecordsInBlock(head.addDataSize, header.recordSize, capacity).value_or(0) > 0) {
      ++fit.withRecords;
      JudgeLinks(file, dataStart, blockSize, number, head, fit);
    }
    for (std::size_t kb = 1; kb < header.maxTableSize; ++kb) {
      if (header.maxTableSize % kb == 0 && HoldsSmallerBlock(buffer, offset, header, kb)) {
        ++fit.holdingSmaller;
        break;
      }
    }
  }
  return fit;
}

}  // namespace

format::TableStructure ReadStructureFile(const std::string& path) {
  std::string text;
  try {
    File file = File::Open(path, platform::OpenMode::kRead);
    if (file.size() > (std::uint64_t{1} << 20)) throw Error(StructureFileTooLongMessage(path));
    std::vector<char> buffer(4096);
    while (const std::size_t got = file.read(buffer.data(), buffer.size())) text.append(buffer.data(), got);
  } catch (const SystemError& e) {
    throw Error(CannotOpenFileMessage(path, e.systemText()));
  }
  try {
    return structure::ParseStructureText(text);
  } catch (const Error& e) {
    throw Error(StructureFileFaultMessage(path, e.what()));
  }
}

RebuiltHeader RebuildHeader(const std::string& damaged, const StructureSource& source,
                            const std::string& tableName) {
  // A header that says the table is encrypted is believed only when the
  // blocks do not read without the key: a damaged key field must not stop
  // a repair.
  OwnHeader own;
  {
    File file = OpenDamaged(damaged);
    own = ReadOwnHeader(file, file.size());
  }
  RebuiltHeader rebuilt;
  std::optional<structure::Inference> inference;
  auto infer = [&]() -> const structure::Inference& {
    if (!inference) {
      try {
        inference = source.infer(damaged);
      } catch (const SystemError& e) {
        throw Error(CannotOpenFileMessage(damaged, e.systemText()));
      }
      // Nothing of the file reads: the disk, not the table, stops the repair.
      if (inference->unreadable) throw Error(kStreamReadError);
    }
    return *inference;
  };
  if (source.given) {
    rebuilt.structure = *source.given;
  } else {
    const structure::Inference& found = infer();
    if (!found.structure) {
      if (own.encrypted) throw Error(kDamagedEncrypted);
      if (found.encrypted) throw Error(kEncryptedWithoutHeader);
      // An intact table would not help either: say there is nothing to restore.
      if (found.noRecords) throw Error(kNoRecords);
      throw Error(StructureUndeterminedMessage(found.undetermined));
    }
    rebuilt.structure = *found.structure;
    rebuilt.namesRecovered = found.namesRecovered;
    rebuilt.choices = found.choices;
    rebuilt.doubts = found.doubts;
    NameUnnamedFields(rebuilt.structure);
  }
  TableStructure& s = rebuilt.structure;
  if (s.tableName.empty()) s.tableName = tableName.substr(0, format::TableNameArea(s.version) - 1);
  if (const auto fault = format::FindStructureFault(s)) {
    throw Error(source.given ? StructureDoesNotFitMessage(source.givenFile, fault->message)
                             : InferredStructureImpossibleMessage(fault->message));
  }
  rebuilt.bytes = format::WriteTableHeader(s);
  rebuilt.hasBlobFields = std::any_of(s.fields.begin(), s.fields.end(),
                                      [](const format::FieldSpec& f) { return format::IsBlobType(f.type); });
  const format::TableHeader header = format::ParseTableHeader(rebuilt.bytes);

  File file = OpenDamaged(damaged);
  const std::uint64_t length = file.size();
  std::vector<std::uint64_t> starts;
  if (!source.given && inference->headerSize > 0) starts.push_back(inference->headerSize);
  starts.push_back(rebuilt.bytes.size());
  if (own.headerSize > 0) starts.push_back(own.headerSize);
  std::optional<Fit> first;
  for (std::size_t i = 0;; ++i) {
    if (i == starts.size()) {
      // The inference's place, looked for only when no other one fits.
      if (!source.given || !source.infer || inference) break;
      file.close();
      const std::uint64_t found = infer().headerSize;
      file = OpenDamaged(damaged);
      if (found == 0 || std::find(starts.begin(), starts.end(), found) != starts.end()) break;
      starts.push_back(found);
    }
    const bool seen = std::find(starts.begin(), starts.begin() + static_cast<std::ptrdiff_t>(i), starts[i]) !=
                      starts.begin() + static_cast<std::ptrdiff_t>(i);
    if (seen || starts[i] > 0xFFFF) continue;
    const Fit fit = JudgeAt(file, length, header, starts[i]);
    // Not one block of the sample reads: nothing to judge, nor to copy.
    if (fit.judged == 0 && fit.unreadable > 0) throw Error(kStreamReadError);
    if (!first) first = fit;
    if (!fit.fits()) continue;
    if (fit.withRecords == 0) throw Error(kNoRecords);
    rebuilt.dataStart = starts[i];
    return rebuilt;
  }
  if (own.encrypted) throw Error(kDamagedEncrypted);
  if (inference && inference->encrypted) throw Error(kEncryptedWithoutHeader);
  if (!first || first->blocks == 0) throw Error(kNoDataBlocks);
  throw Error(StructureDoesNotFitMessage(
      source.given ? source.givenFile : "",
      BlocksDoNotFitReason(first->judged, first->parsed, first->holdingSmaller, header.recordSize, header.blockSize())));
}

}  // namespace goodsfix
