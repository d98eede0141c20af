// The header a repair without an intact table puts before the damaged
// file's blocks: written by the header writer (tables/format/header_write.h)
// from a structure given as text (tables/structure/structure_text.h) or
// inferred from the damaged file itself (tables/structure/infer.h), once the
// structure is known to fit the damaged file's blocks.
//
//  1. A damaged file whose own header still says it is encrypted, and whose
//     blocks do not read as a table's, is refused as encrypted: they cannot
//     be read without the password. So is one whose header is gone when
//     its blocks do not read and its .MB is encrypted (structure/infer.h):
//     without the header they cannot be read at all.
//  2. The structure: the given one, or the inference's, which must settle
//     every field (else the refusal says what stays undetermined). Fields
//     whose names did not survive are named Field1, Field2, ...
//  3. Where block 1 starts in the damaged file: the header size the
//     structure implies, else the damaged header's own, else the one the
//     inference found (a 3.0 table's header is exactly as long as its
//     names make it, so edited names move it). The first place where the
//     structure fits the blocks wins: a sample of at most kFitSample blocks
//     spread over the file is judged as the working copy's check judges
//     every block (tables/graft_check.h). A block the disk will not give
//     (a read error) is left out of the sample, as is a link to one; a
//     header that will not read says nothing. Only a file of which no
//     sampled block reads stops here, with the read error.
//  4. A structure that fits nowhere is refused with the reason; so are a
//     file with no data block after the header and blocks with no record.
// Nothing is written: the damaged file is only read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tables/format/structure.h"
#include "tables/structure/infer.h"

namespace goodsfix {

inline constexpr std::uint64_t kFitSample = 1024;

struct RebuiltHeader {
  format::TableStructure structure;
  std::vector<std::uint8_t> bytes;  // the header of the empty table
  std::uint64_t dataStart = 0;      // where block 1 starts in the damaged file
  bool hasBlobFields = false;
  bool namesRecovered = true;       // false: fields were named Field1...
  // The inference's choices and doubts (structure/infer.h).
  std::vector<std::string> choices, doubts;
};

// Where the structure comes from: a structure file, or the inference.
struct StructureSource {
  const format::TableStructure* given = nullptr;  // parsed from givenFile
  std::string givenFile;
  std::function<structure::Inference(const std::string&)> infer;  // when nothing is given
};

// Reads and parses a structure file. Throws goodsfix::Error: "Cannot open
// file ..." when it cannot be read, else naming the file and the line.
format::TableStructure ReadStructureFile(const std::string& path);

// Steps 1 to 4 above. tableName: the table name written when the structure
// has none. Throws goodsfix::Error with the user's message, or "Cannot open
// file ..." when the damaged file cannot be read.
RebuiltHeader RebuildHeader(const std::string& damaged, const StructureSource& source,
                            const std::string& tableName);

}  // namespace goodsfix
