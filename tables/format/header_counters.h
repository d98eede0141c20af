// The header fields a writer updates after it has written the data blocks;
// every other header byte stays as the engine left it.
//
// Offsets in the header of a .DB (and, where marked, of a .PX), little-endian:
//   off   size  field
//   0x06  u32   numRecords       records (.PX: index entries on all levels)
//   0x0A  u16   nextBlock        blocks in use
//   0x0C  u16   fileBlocks       blocks in the file
//   0x0E  u16   firstBlock       1 when there are blocks, else 0
//   0x10  u16   lastBlock        last block of the chain
//   0x1E  u16   indexRoot        .PX only: root block (1)
//   0x20  u8    numIndexLevels   .PX only: tree height, 0 when empty
//   0x39  u8    fileVersionID    (read only here)
//   0x3A  u16   maxBlocks        equal to fileBlocks
//   0x49  u32   autoInc          .DB with a '+' field: largest value issued
//   0x4D  u16   firstFreeBlock   0: a packed table has no free blocks
//   0x60  u32   fileUpdateTime   .DB of level 5 and above: Unix time
#pragma once

#include <cstdint>
#include <optional>

#include "tables/format/bytes.h"

namespace goodsfix::format {

struct DataCounters {
  std::uint32_t records = 0;
  std::uint16_t blocks = 0;
  // Set only for tables with an autoincrement field.
  std::optional<std::uint32_t> autoInc;
  // Set to stamp the header's update time (levels 5 and above only).
  std::optional<std::uint32_t> updateTime;
};

// Writes the counters of a packed .DB with blocks 1..blocks chained in order.
void WriteDataCounters(MutableBytes header, const DataCounters& counters);

// Writes the counters of a .PX whose blocks 1..blocks are chained in order
// with the root in block 1.
void WriteIndexCounters(MutableBytes header, std::uint32_t entries, std::uint16_t blocks,
                        std::uint8_t levels);

std::uint32_t ReadAutoInc(Bytes header);

}  // namespace goodsfix::format
