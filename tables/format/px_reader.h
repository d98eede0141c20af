// Reads the leaves of a .PX primary index (layout in px_builder.h), from
// its root down, for a keyed table whose key is keyFields fields of keySize
// bytes.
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
#include <string>
#include <vector>

#include "tables/format/bytes.h"
#include "tables/format/px_builder.h"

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

// The inverse of EncodeIndexEntry: entry holds at least keySize + 6 bytes.
// A record count below 0 reads as 0.
IndexEntry DecodeIndexEntry(Bytes entry, std::size_t keySize);

}  // namespace goodsfix::format
