/*
 * Works out from table headers how long the primary key is and whether plain byte comparison may
 * order it. KeyLayoutOf sizes the key and tells if its bytes order it, SameKeyOrder tells whether
 * another table's records already follow the target's order, and CompareKeys applies byte order,
 * which matches the engine's only where bytewiseOrder is true.
 */
#include "tables/engine/key_order.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace goodsfix::engine {

namespace {

bool EqualIgnoringCase(const std::string& a, const char* b) {
  const std::size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (std::size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

bool BinarySortOrder(const format::TableHeader& header) {
  return EqualIgnoringCase(header.sortOrderID, "ascii") ||
         EqualIgnoringCase(header.sortOrderID, "DBWINUS0");
}

}  // namespace

KeyLayout KeyLayoutOf(const format::TableHeader& header) {
  KeyLayout key;
  // An unkeyed table keeps the defaults, size 0 and bytewiseOrder false.
  if (!header.keyed() || header.primaryKeyFields <= 0) return key;
  // A key count beyond the field list is cut to it, so the loop stays in range.
  const auto count = std::min<std::size_t>(static_cast<std::size_t>(header.primaryKeyFields),
                                           header.fields.size());
  key.bytewiseOrder = true;
  for (std::size_t i = 0; i < count; ++i) {
    const format::Field& field = header.fields[i];
    key.size += field.width;
    if (field.type == format::FieldType::kAlpha && !BinarySortOrder(header)) {
      // One such field settles it for the whole key, but the loop goes on, as size still needs the
      // other widths.
      key.bytewiseOrder = false;
    }
    if (format::IsBlobType(field.type)) key.bytewiseOrder = false;
  }
  return key;
}

bool SameKeyOrder(const format::TableHeader& target, const format::TableHeader& source) {
  if (!source.keyed() || source.primaryKeyFields != target.primaryKeyFields) return false;
  const auto count = std::min<std::size_t>(static_cast<std::size_t>(target.primaryKeyFields),
                                           target.fields.size());
  for (std::size_t i = 0; i < count; ++i) {
    if (target.fields[i].type == format::FieldType::kAlpha &&
        (target.sortOrderID != source.sortOrderID || target.sortOrder != source.sortOrder)) {
      return false;
    }
  }
  return true;
}

int CompareKeys(format::Bytes a, format::Bytes b) {
  // Keys are a few bytes: a plain loop beats a call into the library.
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
  }
  // When one key is a prefix of the other, the shorter sorts first: 01 02 comes before 01 02 00.
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

}  // namespace goodsfix::engine
