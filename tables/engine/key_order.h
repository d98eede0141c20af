// The primary key of a keyed table as the write side sees it: the first
// primaryKeyFields fields, which lie at the start of every record.
//
// Whether the key's stored bytes order like the engine orders the keys
// (memcmp on the bytes): numeric, date and time types, logical, BCD and
// bytes always do; Alpha does only under a binary sort order ("ascii",
// "DBWINUS0"), never under a linguistic one, whose collation tables are not
// published. Where the bytes do not order correctly the write side never
// reorders records by key; it keeps the engine's own order.
#pragma once

#include <cstddef>

#include "tables/format/bytes.h"
#include "tables/format/header.h"

namespace goodsfix::engine {

struct KeyLayout {
  std::size_t size = 0;          // bytes of the key at the record's start; 0 unkeyed
  bool bytewiseOrder = false;    // memcmp of the key bytes is the engine's order
};

KeyLayout KeyLayoutOf(const format::TableHeader& header);

inline format::Bytes KeyOf(format::Bytes record, const KeyLayout& key) {
  return record.first(key.size);
}

// True when the source's chain order is the target's key order: the source
// is keyed on the same leading fields, and any Alpha key field is collated
// under the same sort order.
bool SameKeyOrder(const format::TableHeader& target, const format::TableHeader& source);

// memcmp order of two keys of equal size: < 0, 0 or > 0.
int CompareKeys(format::Bytes a, format::Bytes b);

}  // namespace goodsfix::engine
