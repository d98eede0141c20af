// The kinds of damage the salvage sweep deals a table, each as a list of
// byte edits of the table file (apart from its first 300 bytes, which every
// repair case damages too):
//
//   sector     every 512-byte sector of the file zeroed in turn
//   count      every block's record count damaged: the block header zeroed,
//              the count made negative, one to three records short, one
//              record more, not a multiple of the record size, past the
//              block's capacity, the largest value
//   link       every single link (next and prev of every block) set to 0,
//              to the block itself, to the next block number, past the end
//   bit        one bit flipped in every block-header field (two bit places
//              per field, every place in turn over the blocks; all sixteen
//              with allBits)
//   packed     the table's first N records packed as the engine packs them
//              (full blocks in order, zero bytes after the last record), at
//              many sizes N, with nothing else damaged
//   overwrite  30 to 90 % of the blocks overwritten with random bytes
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bench/sweep/sweep_adapter.h"

namespace goodsfix::sweep {

enum class DamageKind { kSector, kCount, kLink, kBit, kPacked, kOverwrite };
inline constexpr DamageKind kAllKinds[] = {DamageKind::kSector, DamageKind::kCount,  DamageKind::kLink,
                                           DamageKind::kBit,    DamageKind::kPacked, DamageKind::kOverwrite};

const char* KindName(DamageKind kind);
std::optional<DamageKind> KindByName(const std::string& name);

struct Edit {
  std::uint64_t offset = 0;
  std::vector<std::uint8_t> bytes;
};

struct DamageCase {
  DamageKind kind = DamageKind::kSector;
  std::string label;  // what was done, where: "sector 5 at 0xa00", "block 3 next=0"
  // kPacked: the table is its first packedRecords records, packed; 0: the
  // table as it is.
  std::uint64_t packedRecords = 0;
  std::vector<Edit> edits;
};

struct CaseOptions {
  bool allBits = false;
  // kPacked: at most this many sizes, spread evenly (always the smallest
  // and the largest); 0: every size.
  std::size_t packedSizes = 2500;
  // kPacked: exactly these sizes (those up to the table's records), when
  // given.
  std::vector<std::uint64_t> packedOnly;
  unsigned overwriteSeeds = 3;  // tables per fraction of blocks overwritten
};

// The cases of one kind for the table whose file is file, holding records
// records.
std::vector<DamageCase> MakeCases(DamageKind kind, const TableShape& shape,
                                  const std::vector<std::uint8_t>& file, std::uint64_t records,
                                  const CaseOptions& options);

}  // namespace goodsfix::sweep
