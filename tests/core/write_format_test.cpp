// Exact bytes of what the write side puts into data blocks, .PX and .MB files.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <vector>

#include "tables/format/block_packer.h"
#include "tables/format/header_counters.h"
#include "tables/format/mb_writer.h"
#include "tables/format/px_builder.h"

namespace goodsfix::format {
namespace {

using Buffer = std::vector<std::uint8_t>;

Buffer Record(std::size_t size, std::uint8_t fill) { return Buffer(size, fill); }

// Fills record i with the byte i + 1, so that a byte in a block tells which record it came from.
// The callback also checks that blocks arrive in order, numbered from 1. finish hands over the
// last block, which may be only partly filled.
std::vector<Buffer> Pack(std::size_t recordSize, std::size_t blockSize, int records) {
  std::vector<Buffer> blocks;
  BlockPacker packer(recordSize, blockSize, [&](const PackedBlock& block) {
    EXPECT_EQ(block.number, blocks.size() + 1);
    blocks.emplace_back(block.bytes.begin(), block.bytes.end());
  });
  for (int i = 0; i < records; ++i) packer.add(Record(recordSize, static_cast<std::uint8_t>(i + 1)));
  packer.finish();
  return blocks;
}

TEST(BlockPacker, FillsBlocksInOrderWithHeadersAndZeroTails) {
  // 1 KB blocks of 100-byte records: 10 per block; 23 records -> 10, 10, 3.
  const auto blocks = Pack(100, 1024, 23);
  ASSERT_EQ(blocks.size(), 3u);
  // Three little-endian 16-bit numbers: next block, previous block and the offset of the last
  // record, not the number of bytes used. Ten records of 100 bytes give 9 * 100 = 900, or 0x0384,
  // and three give 200.
  const Buffer head1{0x02, 0x00, 0x00, 0x00, 0x84, 0x03};  // next 2, prev 0, 900
  const Buffer head2{0x03, 0x00, 0x01, 0x00, 0x84, 0x03};
  const Buffer head3{0x00, 0x00, 0x02, 0x00, 0xC8, 0x00};  // last, prev 2, 200
  EXPECT_EQ(Buffer(blocks[0].begin(), blocks[0].begin() + 6), head1);
  EXPECT_EQ(Buffer(blocks[1].begin(), blocks[1].begin() + 6), head2);
  EXPECT_EQ(Buffer(blocks[2].begin(), blocks[2].begin() + 6), head3);
  EXPECT_EQ(blocks[1][6], 11);            // first record of block 2 is record 11
  EXPECT_EQ(blocks[2][6 + 2 * 100], 23);  // last record
  // The space behind the last record must be zero, both in the part-filled block and in the 18
  // bytes left over in a full one.
  for (std::size_t i = 6 + 3 * 100; i < 1024; ++i) ASSERT_EQ(blocks[2][i], 0) << i;
  for (std::size_t i = 6 + 10 * 100; i < 1024; ++i) ASSERT_EQ(blocks[0][i], 0) << i;
}

// A full block can only be finished once it is known whether another record follows. Here none
// does, so block 2 has next 0 and no empty third block appears.
TEST(BlockPacker, ExactlyFullLastBlockEndsTheChain) {
  const auto blocks = Pack(100, 1024, 20);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[1][0], 0);
  EXPECT_EQ(blocks[1][2], 1);
}

TEST(BlockPacker, NoRecordsNoBlocks) { EXPECT_TRUE(Pack(100, 1024, 0).empty()); }

TEST(BlockPacker, RefusesRecordsOfTheWrongSize) {
  BlockPacker packer(10, 1024, [](const PackedBlock&) {});
  EXPECT_THROW(packer.add(Record(9, 1)), FormatError);
  // A record of 1020 bytes and the 6-byte block header need 1026, so not even one fits and the
  // constructor refuses.
  EXPECT_THROW(BlockPacker(1020, 1024, [](const PackedBlock&) {}), FormatError);
}

TEST(HeaderCounters, WritesEveryCounterOfAPackedTable) {
  // The 0xEE filling marks bytes that were not written, so the checks at the end can tell an
  // untouched byte from one set to zero.
  Buffer header(0x800, 0xEE);
  header[0x39] = 12;
  // 1234 is 0x04D2 and is stored low byte first, as are the other numbers. The block count 7
  // appears more than once, and the first block is 1.
  WriteDataCounters(header, DataCounters{1234, 7, 99u, 0x01020304u});
  EXPECT_EQ(Buffer(header.begin() + 6, header.begin() + 0x12),
            (Buffer{0xD2, 0x04, 0, 0, 7, 0, 7, 0, 1, 0, 7, 0}));
  EXPECT_EQ(header[0x3A], 7);
  EXPECT_EQ(header[0x3B], 0);
  EXPECT_EQ(ReadAutoInc(header), 99u);
  EXPECT_EQ(header[0x4D], 0);
  EXPECT_EQ(header[0x4E], 0);
  EXPECT_EQ(Buffer(header.begin() + 0x60, header.begin() + 0x64), (Buffer{4, 3, 2, 1}));
  EXPECT_EQ(header[0x12], 0xEE);  // not a counter: untouched
  EXPECT_EQ(header[0x2D], 0xEE);
}

// With no blocks the first block is 0 instead of 1. The byte at 0x39 is the level, and at 3 the
// update time is left out even though one is given.
TEST(HeaderCounters, EmptyTableAndOldLevels) {
  Buffer header(0x800, 0xEE);
  header[0x39] = 3;
  WriteDataCounters(header, DataCounters{0, 0, std::nullopt, 5u});
  EXPECT_EQ(header[0x0E], 0);  // no first block
  EXPECT_EQ(header[0x49], 0xEE);  // no autoincrement field: untouched
  EXPECT_EQ(header[0x60], 0xEE);  // a level 3 header has no update time
}

// The entry size at byte 0 is the key plus 6, for the three 16-bit numbers that follow each key.
// Byte 5 is the block size in kilobytes, and bytes 2 and 3 hold the header size 0x0800. The 0x33
// is a marker to show that the builder keeps that byte.
Buffer PxTemplate(std::size_t keySize, std::uint8_t kilobytes) {
  Buffer header(0x800, 0);
  header[0] = static_cast<std::uint8_t>(keySize + 6);
  header[2] = 0x00;
  header[3] = 0x08;
  header[4] = 1;
  header[5] = kilobytes;
  header[0x2C] = 0x33;
  return header;
}

// The key is a 16-bit number as the index stores it, high byte first with the top bit flipped, so
// 0x80 0x01 stands for 1.
IndexEntry Entry(std::uint8_t key, std::uint16_t block, std::uint32_t records) {
  return IndexEntry{{0x80, key}, block, records};
}

TEST(PrimaryIndex, OneLevelFitsInBlockOne) {
  const auto px = BuildPrimaryIndex(PxTemplate(2, 1), 2, {Entry(1, 1, 20), Entry(9, 2, 5)});
  ASSERT_EQ(px.size(), 0x800u + 1024);
  EXPECT_EQ(px[0x20], 1);      // levels
  EXPECT_EQ(px[0x1E], 1);      // root
  EXPECT_EQ(px[0x06], 2);      // entries
  EXPECT_EQ(px[0x0C], 1);      // blocks
  EXPECT_EQ(px[0x2C], 0x33);   // stamp kept
  const Buffer block(px.begin() + 0x800, px.begin() + 0x800 + 6 + 16);
  // The fifth byte is 8, the offset of the second and last 8-byte entry. Inside the entries
  // numbers are high byte first with the top bit flipped, unlike the block header: 20 records are
  // 0x80 0x14.
  EXPECT_EQ(block, (Buffer{0, 0, 0, 0, 8, 0,                          // one block, 2 entries
                           0x80, 1, 0x80, 1, 0x80, 20, 0x80, 0,       // key, block 1, 20, 0
                           0x80, 9, 0x80, 2, 0x80, 5, 0x80, 0}));
}

TEST(PrimaryIndex, TwoLevelsPutTheRootFirst) {
  // 1 KB blocks of 8-byte entries hold 127 entries; 200 leaves -> 2 leaf blocks.
  std::vector<IndexEntry> leaves;
  // Keys stay below 200 and so fit the single byte that Entry takes.
  for (int i = 0; i < 200; ++i) leaves.push_back(Entry(static_cast<std::uint8_t>(i), static_cast<std::uint16_t>(i + 1), 10));
  const auto px = BuildPrimaryIndex(PxTemplate(2, 1), 2, leaves);
  // The root is block 1 and the leaf blocks 2 and 3 follow, so the root's entries point forward.
  // The count of 202 takes in the 200 leaf entries and the two in the root.
  ASSERT_EQ(px.size(), 0x800u + 3 * 1024);
  EXPECT_EQ(px[0x20], 2);
  EXPECT_EQ(px[0x06], 202);
  const auto* root = px.data() + 0x800;
  // A root entry holds the first key of its leaf block, that block's number and the sum of its
  // records. 127 * 10 is 1270, or 0x04F6, stored as 0x84 0xF6; 73 * 10 is 730, stored as 0x82
  // 0xDA.
  EXPECT_EQ(Buffer(root, root + 6 + 16),
            (Buffer{2, 0, 0, 0, 8, 0,
                    0x80, 0, 0x80, 2, 0x84, 0xF6, 0x80, 0,      // leaves 0..126 in block 2: 1270
                    0x80, 127, 0x80, 3, 0x82, 0xDA, 0x80, 0}));  // 73 leaves in block 3: 730
  const auto* leaf2 = px.data() + 0x800 + 2 * 1024;
  // Next is 0 and previous is 2, so leaf blocks are chained to each other and not to the root. The
  // last entry starts at 72 * 8 = 576, or 0x0240.
  EXPECT_EQ(Buffer(leaf2, leaf2 + 6), (Buffer{0, 0, 2, 0, 0x40, 0x02}));  // 73 entries
}

// With no entries there are no levels and no blocks, yet the root number still reads 1.
TEST(PrimaryIndex, EmptyIndexIsHeaderOnly) {
  const auto px = BuildPrimaryIndex(PxTemplate(2, 1), 2, {});
  ASSERT_EQ(px.size(), 0x800u);
  EXPECT_EQ(px[0x20], 0);
  EXPECT_EQ(px[0x1E], 1);
  EXPECT_EQ(px[0x0E], 0);
}

// The template must match the key: a 4-byte key means entries of 10 bytes where 8 are needed. A
// block size of 0 is refused too.
TEST(PrimaryIndex, RefusesAForeignTemplate) {
  EXPECT_THROW(BuildPrimaryIndex(PxTemplate(4, 1), 2, {}), FormatError);
  EXPECT_THROW(BuildPrimaryIndex(PxTemplate(2, 0), 2, {}), FormatError);
}

// Collects what the writer puts out, keyed by file offset, so a test can see where each piece goes
// and which pieces were written separately. Placements are appended in the order of the values.
std::map<std::uint64_t, Buffer> WriteBlobs(const std::vector<Buffer>& values,
                                           std::vector<BlobPlacement>* placements) {
  std::map<std::uint64_t, Buffer> file;
  MbWriter writer(kMbBlockSize, 1, [&](std::uint64_t offset, Bytes bytes) {
    file[offset] = Buffer(bytes.begin(), bytes.end());
  });
  for (const auto& value : values) placements->push_back(writer.add(value));
  writer.finish();
  return file;
}

TEST(MbWriter, SmallValuesShareABlockFromSlot63Down) {
  std::vector<BlobPlacement> at;
  // 555 bytes take 34 full chunks of 16 and one of 11, so 35 in all. A value of exactly 16 bytes
  // counts 16 in its last chunk, not 0.
  const auto file = WriteBlobs({Buffer(555, 'a'), Buffer(16, 'b')}, &at);
  ASSERT_EQ(file.count(0x1000), 1u);
  const Buffer& block = file.at(0x1000);
  ASSERT_EQ(block.size(), 4096u);
  EXPECT_EQ(Buffer(block.begin(), block.begin() + 3), (Buffer{3, 1, 0}));
  // Slots are 5 bytes each after a 12-byte header, so 64 of them end at 332 and data starts at the
  // next multiple of 16, 336 or 0x150. The slot stores that as chunk 0x15; the second value starts
  // 35 chunks later.
  EXPECT_EQ(Buffer(block.begin() + 12 + 5 * 63, block.begin() + 12 + 5 * 64),
            (Buffer{0x15, 35, 1, 0, 11}));  // 0x150, 35 chunks, mod 1, 11 bytes in the last
  EXPECT_EQ(Buffer(block.begin() + 12 + 5 * 62, block.begin() + 12 + 5 * 63),
            (Buffer{0x15 + 35, 1, 1, 0, 16}));
  EXPECT_EQ(block[0x150], 'a');
  EXPECT_EQ(block[(0x15 + 35) * 16], 'b');
  // The low byte of a pointer is the slot and the rest is the block's offset, which works because
  // blocks start at multiples of 4096.
  EXPECT_EQ(at[0].pointer, 0x1000u | 63);
  EXPECT_EQ(at[1].pointer, 0x1000u | 62);
  EXPECT_EQ(at[1].length, 16u);
}

TEST(MbWriter, LargeValuesGetTheirOwnBlocks) {
  std::vector<BlobPlacement> at;
  const auto file = WriteBlobs({Buffer(2049, 'x'), Buffer(10, 'y')}, &at);
  // Nine bytes of header: type 2, one 4 KB block, the length 2049 as 0x0801 low byte first, and
  // the modification number 1. The value follows in a write of its own at 0x1009, and its pointer
  // has 0xFF in place of a slot.
  EXPECT_EQ(file.at(0x1000), (Buffer{2, 1, 0, 0x01, 0x08, 0, 0, 1, 0}));
  EXPECT_EQ(file.at(0x1009).size(), 2049u);
  EXPECT_EQ(at[0].pointer, 0x10FFu);
  EXPECT_EQ(at[1].pointer, 0x2000u | 63);  // the small block comes behind it
}

TEST(MbWriter, StartsANewBlockWhenSpaceRunsOut) {
  std::vector<BlobPlacement> at;
  // Each value takes 125 chunks. The first ends at chunk 146 of 256, and a second would end at
  // 271, so each gets a block to itself.
  WriteBlobs({Buffer(2000, 'a'), Buffer(2000, 'b'), Buffer(2000, 'c')}, &at);
  EXPECT_EQ(at[0].pointer, 0x1000u | 63);
  EXPECT_EQ(at[1].pointer, 0x2000u | 63);  // 21 + 125 + 125 chunks > 256
  EXPECT_EQ(at[2].pointer, 0x3000u | 63);
}

// The 64 slots run from 63 down to 0, so value 65 opens a new block. At one chunk each the values
// reach only chunk 85, so it is the slots that run out and not the space.
TEST(MbWriter, StartsANewBlockWhenSlotsRunOut) {
  std::vector<BlobPlacement> at;
  WriteBlobs(std::vector<Buffer>(65, Buffer(3, 'z')), &at);
  EXPECT_EQ(at[63].pointer, 0x1000u | 0);
  EXPECT_EQ(at[64].pointer, 0x2000u | 63);
}

TEST(MbWriter, HeadersFreshAndEmptied) {
  const Buffer fresh = FreshMbHeader();
  ASSERT_EQ(fresh.size(), 4096u);
  const Buffer start{0, 1, 0, 1, 0, 0x82, 0x73, 2, 0, 0x29, 0, 0, 0x10, 0, 0x10, 0,
                     0x10, 0x40, 0, 0, 8};
  EXPECT_EQ(Buffer(fresh.begin(), fresh.begin() + 21), start);
  EXPECT_EQ(fresh[0x29], 0xA1);
  EXPECT_EQ(fresh[0x2A], 0x02);
  // Sets a few bytes in a copy, as if the file had been used, to see which of them emptying
  // clears.
  Buffer used = fresh;
  used[3] = 6;
  used[0x38] = 2;
  used[0x3C] = 0x21;
  const Buffer emptied = EmptiedMbHeader(used);
  EXPECT_EQ(emptied[3], 6);  // modification count kept
  EXPECT_EQ(emptied[0x38], 0);
  EXPECT_EQ(emptied[0x3C], 0);
}

TEST(MbWriter, DescriptorAtTheFieldsEnd) {
  // The descriptor takes the last 10 bytes of the field: pointer, length and modification number,
  // low byte first. The 4 bytes before it are the value's leading text and must survive. The
  // length 300 is 0x012C.
  Buffer field(14, 'L');
  EncodeBlobDescriptor(field, BlobPlacement{0x2000 | 62, 300, 1});
  EXPECT_EQ(field, (Buffer{'L', 'L', 'L', 'L', 62, 0x20, 0, 0, 0x2C, 1, 0, 0, 1, 0}));
}

}  // namespace
}  // namespace goodsfix::format
