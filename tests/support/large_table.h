// A large table for benchmarks and for tests of long work: Id I, Name A20,
// Price N, Day D (36-byte records in 2 KB blocks), every block full but the
// last, chained in file order. Record i (from 0) holds i + 1, "item <i + 1>",
// i * 0.25 and day 730000 + i % 5000. Written block by block.
#pragma once

#include <cstdio>
#include <string>

#include "tables/format/field_codec.h"
#include "tests/support/table_fixture.h"

namespace goodsfix::testing {

inline TableFixture LargeTableShape() {
  TableFixture t({{0x04, 4, "Id"}, {0x01, 20, "Name"}, {0x06, 8, "Price"}, {0x02, 4, "Day"}});
  t.blockKb = 2;
  return t;
}

inline void WriteLargeTable(const std::string& path, std::uint32_t records) {
  WritePackedTable(path, LargeTableShape(), records, [](std::uint64_t i, format::MutableBytes r) {
    const auto id = static_cast<std::uint32_t>(i);
    format::EncodeInteger(r.subspan(0, 4), id + 1);
    std::snprintf(reinterpret_cast<char*>(r.data() + 4), 20, "item %u", id + 1);
    format::EncodeDouble(r.subspan(24, 8), id * 0.25);
    format::EncodeInteger(r.subspan(32, 4), 730000 + id % 5000);
  });
}

}  // namespace goodsfix::testing
