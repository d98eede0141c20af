// The header of a .DB made from a table's structure alone, laid out as the
// engine lays out the header of a table of that level (layout in header.h):
//
//   level (version)   extension  after the field names            headerSize
//   3.0 (3)           no         nothing                          the content's exact length
//   3.5 (4)           no         6 zero bytes                     content rounded up to 2048
//   4.x (5..9), 5.x   0x58..0x77 field numbers, sort order name   content rounded up to 2048
//   (10, 11), 7.x (12)
//
// Every byte is the one the engine writes for that structure, except the
// fields below, which no structure determines. The caller sets the first
// group (HeaderCounters); the writer sets the second to what a table fresh
// from the engine holds.
//
// Set by the caller (default: an empty table):
//   0x06 numRecords, 0x0A nextBlock, 0x0C fileBlocks, 0x0E firstBlock,
//   0x10 lastBlock, 0x3A maxBlocks, 0x4D firstFreeBlock: they describe the
//       records and blocks that follow the header, not the structure;
//   0x49 autoInc: the last value handed out, a fact of the records;
//   0x60 fileUpdateTime (with the extension): when the file was written.
// Set by the writer:
//   0x16, 0x1A, 0x30, 0x34, the table name pointer and the field name
//       pointers: 0. Addresses the engine had in memory when it saved the
//       header; nothing reads them back.
//   0x12: 3. Changes with every change of the table, with no rule known;
//       3 is the commonest value in engine-made tables.
//   0x2D changeCount1: 2, 0x2E changeCount2: 1, 0x70..0x77 (change counts
//       from version 5): 1 at 0x70, zero after it. Counters of changes
//       made to the table; 0x2D must match the .PX and 0x2E the .VAL, and
//       a header written anew comes with neither (the engine makes both
//       again, stamping them from this header). 0x2D stays at least 2,
//       below which the engine ignores a .PX.
//   0x55 refIntegrity: 0, and 0x6C: 1. 0x55 marks a table in referential
//       integrity, which lives in the .VAL; 0x6C is 2 only in tables with
//       such links and 1 everywhere else.
//   0x64 hiFieldID and the field numbers: n + 1 and 1..n. Stable field ids
//       that stay after a restructure and are used only by the .VAL and
//       secondary indexes, which a header written anew does not have.
//   The table name area past the name's NUL: zero. What an earlier, longer
//       name left in memory.
//   0x51 realHeaderSize at level 3.5: the field names' end + 6. Two of the
//       three 3.5 tables seen say so, the third one byte less, with zeros
//       after its names all the same; nothing reads the value at that level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tables/format/structure.h"

namespace goodsfix::format {

struct HeaderCounters {
  std::uint32_t records = 0;
  std::uint16_t blocksInUse = 0;  // nextBlock
  std::uint16_t fileBlocks = 0;
  std::uint16_t firstBlock = 0;
  std::uint16_t lastBlock = 0;
  std::uint16_t maxBlocks = 0;
  std::uint16_t firstFreeBlock = 0;
  std::uint32_t autoInc = 0;
  std::uint32_t updateTime = 0;   // versions 5 and later
};

// The counters a parsed header holds.
HeaderCounters CountersOf(const TableHeader& header);

// The header's length for a structure: where block 1 of such a table
// starts. Throws FormatError with the fault's message when
// FindStructureFault finds one.
std::size_t HeaderSizeFor(const TableStructure& structure);

// The header bytes (HeaderSizeFor bytes). Throws FormatError as above.
std::vector<std::uint8_t> WriteTableHeader(const TableStructure& structure,
                                           const HeaderCounters& counters = {});

}  // namespace goodsfix::format
