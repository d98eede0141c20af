// The data blocks the inference looks at, the record size their record
// counts and bytes give, and the records it reads the fields from.
//
// Bounded: at most kSampledBlocks blocks are read (the first ones, then
// blocks spread over the rest of the file), and at most kSampledRecords
// records (and kSampledBytes bytes of them) are taken from those, spread
// over the blocks, so time and memory stay small whatever the file's size.
//
// The record size: a data block's addDataSize is (records - 1) times the
// record size, or minus the record size in an empty block, and the records
// must fit the block. Every size that agrees with the blocks (all of them,
// or all but one when there are several: a block may be damaged) is a
// candidate; when more than one is left, each is weighed by the best field
// layout of the records it gives (field_layout.h) plus the bytes it leaves
// behind the last record of each block, which a real table leaves zero or
// holding stale records: a size too small leaves parts of records behind,
// a multiple of the true size repeats its fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tables/format/data_block.h"
#include "tables/structure/byte_reader.h"
#include "tables/structure/field_layout.h"
#include "tables/structure/geometry.h"

namespace goodsfix::structure {

inline constexpr std::size_t kSampledBlocks = 64;
inline constexpr std::size_t kSampledRecords = 256;
inline constexpr std::size_t kSampledBytes = 512 * 1024;

struct SampledBlock {
  std::uint32_t number = 0;
  format::BlockHeader header;
  std::vector<std::uint8_t> bytes;  // the block as the file holds it
  bool plausible = false;           // links and count a table writes
};

// A block with a sector the disk would not give is left out, and counted in
// unreadable when that is given.
std::vector<SampledBlock> SampleBlocks(ByteReader& file, const Geometry& geometry,
                                       std::uint32_t* unreadable = nullptr);

struct RecordSizeFinding {
  std::size_t recordSize = 0;           // 0: not settled
  std::vector<std::size_t> candidates;  // the sizes the block counts allow
  bool noRecords = false;               // no block holds a record
};

// The records a block holds, known from other evidence (a .PX's leaves).
struct KnownCount {
  std::uint32_t block = 0;
  std::size_t records = 0;
};

// required: a size other evidence gives (a .VAL), or 0. known: counts a
// size must give the blocks named (those sampled). fieldCount: the number
// of fields the header's surviving tail gives, or 0; the records at a size
// are then weighed as that many fields.
RecordSizeFinding FindRecordSize(const std::vector<SampledBlock>& blocks, std::size_t blockSize,
                                 std::size_t required, BlobFile* blobs,
                                 const std::vector<KnownCount>& known = {}, std::size_t fieldCount = 0);

// The records of the sampled blocks at this size, spread over the blocks.
RecordSet SampleRecords(const std::vector<SampledBlock>& blocks, std::size_t blockSize,
                        std::size_t recordSize, std::size_t maxRecords = kSampledRecords);

// The records a block holds at this size, if its count is one a table writes.
std::optional<std::size_t> RecordsOf(const SampledBlock& block, std::size_t blockSize, std::size_t recordSize);

}  // namespace goodsfix::structure
