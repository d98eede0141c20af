// A small level-7 table whose values the structure inference settles once
// its first 300 bytes are gone (the field names survive behind them): for
// tests that repair without an intact table through the real inference.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tables/format/field_codec.h"
#include "tests/support/table_fixture.h"

namespace goodsfix::testing {

// "Code" (I), "Name" (A30), "Received" (D): 60 records of plausible values.
inline TableFixture InferableTable() {
  TableFixture t({{0x04, 4, "Code"}, {0x01, 30, "Name"}, {0x02, 4, "Received"}});
  t.blockKb = 2;
  const char* const names[] = {"Milk 1 l", "Bread rye", "Sugar 1 kg", "Tea black 100 g", "Salt",
                               "Butter 82%", "Coffee beans 250 g", "Rice long"};
  std::vector<std::string> records;
  for (int i = 0; i < 60; ++i) {
    const std::int64_t day = format::DayNumberFromDate({2019 + i % 5, 1 + i % 12, 1 + i % 28});
    records.push_back(t.record({std::int64_t{1000 + i * 3}, std::string(names[i % 8]), day}));
  }
  t.addRecords(records);
  return t;
}

// Its bytes with the first 300 zeroed.
inline std::string InferableTableDamaged() {
  std::string bytes = InferableTable().bytes();
  std::fill(bytes.begin(), bytes.begin() + 300, '\0');
  return bytes;
}

}  // namespace goodsfix::testing
