// Where the blocks go that the chain walk did not reach.
//
// Block links name positions: block k's next and prev are the numbers of
// the blocks that followed and preceded it when they were written. A
// damaged file keeps most links but not all: a block whose header was
// destroyed breaks the chain in two; two blocks swapped on the disk sit at
// each other's places, so their own links and their neighbours' links
// disagree; a block whose header was copied from another claims that
// other's place. The order is rebuilt from the links alone, both ways:
//
//  1. The place of each data block. A block is in place when a neighbour
//     confirms it (the block its prev names links forward to it, or the
//     block its next names links back to it). A block no neighbour confirms
//     takes the place its neighbours' links name (the next link of the block
//     before it, the prev link of the block after it, when the two agree or
//     only one is known): a moved block. One block per place: a block in
//     place and confirmed keeps it; a moved block that claims such a place
//     has a copy of that block's links (a copied header) and is rejected;
//     so is a block with the very links of a chain block, or one that names
//     its own place with the links of another block (a block copied over
//     its neighbour).
//  2. Pieces: runs of blocks whose links agree both ways, place to place.
//  3. Joins between a piece's last block t and another's first block h:
//     t's next names h's place, or h's prev names t's place, or both name
//     the same place where no block is left (a lost block between them).
//  4. The order: after the chain's last block, the pieces joined to it, one
//     after another; then the other runs of joined pieces, by the key of
//     their first record for keyed tables whose keys order bytewise, else
//     by place. A block alone, in place but confirmed by no link and joined
//     to nothing, is unplaced: its records are kept but doubtful.
//  5. The loose ends: links past the file's end from blocks the order gives
//     no neighbour on that side, the evidence of a file cut short.
#pragma once

#include <cstdint>
#include <vector>

#include "tables/format/data_block.h"

namespace goodsfix::engine {

struct BlockFacts {
  enum class Kind : std::uint8_t {
    kAbsent,    // no header to read, or not looked at
    kRejected,  // no records can be taken (its count is bad, or it is zeroed)
    kEmpty,     // holds no records (a free block)
    kData,      // holds records
  };
  Kind kind = Kind::kAbsent;
  format::BlockHeader head;
  bool inChain = false;               // read by the chain walk
  bool countDamaged = false;          // kData by its first record, though its count is none a block can hold
  std::vector<std::uint8_t> firstKey; // keyed tables: the key of its first record
};

struct RestOrder {
  struct Step {
    std::uint32_t block = 0;
    bool placed = true;  // false: no link places it
  };
  struct Copy {
    std::uint32_t block = 0;     // the block rejected
    std::uint32_t original = 0;  // the block whose place its links claim
  };
  // A link naming a block past the file's end from a block the order gives
  // no neighbour on that side: the chain's last block, or a block outside
  // the chain placed by its links (a block placed by none says nothing).
  struct LinkPastEnd {
    std::uint32_t block = 0;
    std::uint32_t to = 0;
    bool next = true;  // its next link; else its prev link
  };
  std::vector<Step> blocks;  // data blocks outside the chain, in reading order
  std::vector<Copy> headerCopies;
  std::vector<LinkPastEnd> linksPastEnd;
};

// facts: by block number, [0] unused. chainTail: the chain's last block, 0
// when there is none. byKey: order unjoined runs by their first key
// (memcmp), else by place.
RestOrder OrderRest(const std::vector<BlockFacts>& facts, std::uint32_t chainTail, bool byKey);

}  // namespace goodsfix::engine
