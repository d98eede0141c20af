// A large table for benchmarks and for tests of long work: Id I, Name A20,
// Price N, Day D (36-byte records in 2 KB blocks), every block full but the
// last, chained in file order. Record i (from 0) holds i + 1, "item <i + 1>",
// i * 0.25 and day 730000 + i % 5000. Written block by block.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tables/format/data_block.h"
#include "tables/format/field_codec.h"
#include "tests/core/tiny_table.h"

namespace goodsfix::testing {

inline TinyTable LargeTableShape() {
  TinyTable t({{0x04, 4, "Id"}, {0x01, 20, "Name"}, {0x06, 8, "Price"}, {0x02, 4, "Day"}});
  t.blockKb = 2;
  return t;
}

inline void WriteLargeTable(const std::string& path, std::uint32_t records) {
  TinyTable t = LargeTableShape();
  const std::size_t recordSize = t.recordSize();
  const std::size_t perBlock = format::BlockCapacity(2048, recordSize);
  const auto blocks = static_cast<std::uint16_t>((records + perBlock - 1) / perBlock);
  t.numRecords = records;
  t.fileBlocks = blocks;
  t.lastBlock = blocks;
  t.firstBlock = blocks ? 1 : 0;
  std::string header = t.header();
  TinyTable::Put16(header, 0x0A, blocks);
  auto file = platform::File::Open(path, platform::OpenMode::kCreate);
  file.write(header.data(), header.size());
  std::vector<std::uint8_t> block(2048);
  std::uint32_t id = 0;
  for (std::uint16_t n = 1; n <= blocks; ++n) {
    std::fill(block.begin(), block.end(), 0);
    const std::size_t count = std::min<std::size_t>(perBlock, records - id);
    format::EncodeBlockHeader(block, {static_cast<std::uint16_t>(n < blocks ? n + 1 : 0),
                                      static_cast<std::uint16_t>(n - 1),
                                      format::AddDataSizeFor(count, recordSize)});
    for (std::size_t i = 0; i < count; ++i, ++id) {
      std::uint8_t* r = block.data() + 6 + i * recordSize;
      format::EncodeInteger(format::MutableBytes(r, 4), id + 1);
      std::snprintf(reinterpret_cast<char*>(r + 4), 20, "item %u", id + 1);
      format::EncodeDouble(format::MutableBytes(r + 24, 8), id * 0.25);
      format::EncodeInteger(format::MutableBytes(r + 32, 4), 730000 + id % 5000);
    }
    file.write(block.data(), block.size());
  }
  file.close();
}

}  // namespace goodsfix::testing
