// Reads a .PX primary index (layout in px_builder.h): the leaves, from its
// root down, for a keyed table whose key is keyFields fields of keySize
// bytes; or, for a table whose header is lost, the key the index describes
// and its first leaf block.
//
// The header must be a primary index's (file type 1) describing that key,
// with a block size of 1..32 KB and a header size inside the file. The tree
// is walked from indexRoot through numIndexLevels levels; every block it
// names must lie in the file and be reached once, and its entry count must
// be one the block can hold. The first fault found ends the walk and is
// the problem. Each block is read once, through read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tables/format/bytes.h"
#include "tables/format/header.h"
#include "tables/format/px_builder.h"
#include "tables/format/structure.h"

namespace goodsfix::format {

// Reads up to out.size() bytes of the .PX at offset into out; returns how
// many there were (fewer at its end).
using IndexReadAt = std::function<std::size_t(std::uint64_t offset, MutableBytes out)>;

struct PrimaryIndexLeaves {
  std::vector<IndexEntry> leaves;  // in the order the tree gives them
  std::string problem;             // why the walk stopped; empty when it did not
};

PrimaryIndexLeaves ReadPrimaryIndex(std::uint64_t length, const IndexReadAt& read, int keyFields,
                                    std::size_t keySize);

// What a reader that does not know the table learns from a .PX's header:
// its fixed part and its key's fields, {u8 type, u8 size} each from 0x58
// (names are left empty). Nothing, with the reason in problem, when the
// file is no primary index: shorter than a header, not file type 1, a key
// of no 1..16 fields or with a field of no known type and size, a version
// outside 3..12, a block size outside 1..32 KB, a header smaller than its
// fixed part, or entries whose size is not the key's and 6 bytes.
struct PrimaryIndexKey {
  TableHeader header;
  std::vector<FieldSpec> fields;
  std::size_t keySize = 0;
};
std::optional<PrimaryIndexKey> ReadPrimaryIndexKey(const IndexReadAt& read, std::string* problem);

// The entries of the index's first leaf block, reached from the root
// through the first entry of each level (at most kMaxFirstLeafLevels): the
// keys of the table's first blocks, enough to tie an index to its table
// without walking it all. The walk ends, keeping what it has, at a block
// not wholly inside the file of length bytes, or one whose entry count is
// not valid or 0, or whose first entry names no block. Entries whose block
// word or record count reads below 1 or below 0 as a signed word are left
// out.
inline constexpr int kMaxFirstLeafLevels = 8;
std::vector<IndexEntry> ReadFirstLeafBlock(std::uint64_t length, const IndexReadAt& read,
                                           const PrimaryIndexKey& index);

// The inverse of EncodeIndexEntry: entry holds at least keySize + 6 bytes.
// A record count below 0 reads as 0.
IndexEntry DecodeIndexEntry(Bytes entry, std::size_t keySize);

}  // namespace goodsfix::format
