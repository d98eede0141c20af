#include "tables/structure/header_tail.h"

#include <algorithm>

#include "tables/format/field_type.h"
#include "tables/format/header.h"

namespace goodsfix::structure {

namespace {

constexpr std::size_t kShortTableName = 79;
constexpr std::size_t kLongTableName = 261;
constexpr std::size_t kParadox35Tail = 6;
constexpr std::size_t kMaxFields = 255;
constexpr std::size_t kMaxSortOrderName = 16;
// A field name has 1 to 25 characters, then its NUL.
constexpr std::size_t kMinNameBytes = 2;
constexpr std::size_t kMaxNameBytes = 26;

bool NameByte(std::uint8_t b) { return b >= 0x20 && b != 0x7F; }

// Exactly count non-empty NUL-terminated names filling [from, to).
std::optional<std::vector<std::string>> Names(format::Bytes b, std::size_t from, std::size_t to,
                                              std::size_t count) {
  if (from >= to || to > b.size()) return std::nullopt;
  std::vector<std::string> names;
  std::size_t start = from;
  for (std::size_t p = from; p < to; ++p) {
    if (b[p] != 0) {
      if (!NameByte(b[p])) return std::nullopt;
      continue;
    }
    if (p == start || names.size() == count) return std::nullopt;
    names.emplace_back(reinterpret_cast<const char*>(b.data() + start), p - start);
    start = p + 1;
  }
  if (start != to || names.size() != count) return std::nullopt;
  return names;
}

std::size_t ListStart(bool extension) { return format::kFixedHeaderSize + (extension ? format::kExtensionSize : 0); }

std::size_t NamesStart(std::size_t count, std::size_t tableName, bool extension) {
  return ListStart(extension) + 6 * count + 4 + tableName;
}

// The table name at its place: text, a NUL, then NULs only.
std::string TableName(format::Bytes b, std::size_t count, std::size_t length, bool extension) {
  const std::size_t from = ListStart(extension) + 6 * count + 4;
  if (from + length > b.size()) return {};
  std::size_t p = from;
  while (p < from + length && b[p] != 0) {
    if (!NameByte(b[p])) return {};
    ++p;
  }
  if (p == from || p == from + length) return {};
  for (std::size_t q = p; q < from + length; ++q) {
    if (b[q] != 0) return {};
  }
  return std::string(reinterpret_cast<const char*>(b.data() + from), p - from);
}

std::vector<format::FieldSpec> FieldList(format::Bytes b, std::size_t count, bool extension) {
  std::vector<format::FieldSpec> list;
  const std::size_t from = ListStart(extension);
  if (from + 2 * count > b.size()) return list;
  for (std::size_t i = 0; i < count; ++i) {
    const auto type = format::FieldTypeFromCode(b[from + 2 * i]);
    const std::uint8_t size = b[from + 2 * i + 1];
    if (!type || format::FieldWidth(*type, size) == 0) return {};
    list.push_back({"", *type, size});
  }
  return list;
}

// Field numbers: count plausible ids, no two alike.
bool PlausibleNumbers(const std::vector<std::uint16_t>& numbers) {
  std::vector<std::uint16_t> sorted = numbers;
  std::sort(sorted.begin(), sorted.end());
  if (sorted.empty() || sorted.front() == 0 || sorted.back() > 4 * kMaxFields) return false;
  return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

// The names that survive whole before end (the NUL of the last name), for
// a table of count fields whose names are damaged at their start: read
// backwards, a name is whole when the byte before it is the NUL ending the
// name before, which itself follows a NUL (damage that is noise seldom
// forges both), or when it starts where the first name must start. The layout (short or long table name)
// is set when the names' place leaves room for one of them only.
void ReadLastNames(format::Bytes b, std::size_t end, std::size_t count, HeaderTail& tail) {
  std::vector<std::string> last;  // backwards
  std::size_t firstStart = end;
  std::size_t pos = end;  // the NUL after the name being read
  const std::size_t shortAt = NamesStart(count, kShortTableName, true);
  const std::size_t longAt = NamesStart(count, kLongTableName, true);
  while (last.size() < count && pos > 0) {
    std::size_t s = pos;
    while (s > 0 && b[s - 1] != 0 && NameByte(b[s - 1])) --s;
    if (s == pos || pos - s + 1 > kMaxNameBytes) break;
    const bool first = last.size() + 1 == count;
    // The name before ends just before this one and itself starts after a
    // NUL: noise rarely makes both.
    std::size_t r = s >= 2 ? s - 1 : 0;
    while (r > 0 && b[r - 1] != 0 && NameByte(b[r - 1])) --r;
    const bool whole = !first && s >= 2 && b[s - 1] == 0 && r < s - 1 && r > 0 && b[r - 1] == 0;
    const bool atStart = first && (s == shortAt || s == longAt);
    if (!whole && !atStart) break;
    last.emplace_back(reinterpret_cast<const char*>(b.data() + s), pos - s);
    firstStart = s;
    if (s == 0) break;
    pos = s - 1;
  }
  if (last.empty()) return;
  // The fields before the surviving names fill what lies between the
  // names' start and the first surviving name.
  const std::size_t before = count - last.size();
  auto fits = [&](std::size_t at) {
    if (at > firstStart) return false;
    const std::size_t room = firstStart - at;
    return room >= before * kMinNameBytes && room <= before * kMaxNameBytes;
  };
  const bool shortFits = fits(shortAt), longFits = fits(longAt);
  if (!shortFits && !longFits) return;  // not this table's names
  if (shortFits != longFits) {
    tail.layout = shortFits ? TailLayout::kShortName : TailLayout::kLongName;
    tail.tableName = TableName(b, count, shortFits ? kShortTableName : kLongTableName, true);
  }
  tail.partNames.assign(before, std::string());
  tail.partNames.insert(tail.partNames.end(), last.rbegin(), last.rend());
}

// Versions 4.x and later: ... names, numbers, sort order name, NULs.
bool ReadWithNumbers(format::Bytes b, std::size_t end, HeaderTail& tail) {
  // The sort order name: the last text before the padding.
  std::size_t nameEnd = end;
  std::size_t nameStart = nameEnd;
  while (nameStart > 0 && b[nameStart - 1] > 0x20 && b[nameStart - 1] < 0x7F) --nameStart;
  if (nameStart == nameEnd || nameEnd - nameStart > kMaxSortOrderName) return false;
  const std::string sortOrder(reinterpret_cast<const char*>(b.data() + nameStart), nameEnd - nameStart);
  std::optional<HeaderTail> found;
  for (std::size_t count = 1; count <= kMaxFields && 2 * count <= nameStart; ++count) {
    const std::size_t numbersAt = nameStart - 2 * count;
    for (std::size_t tableName : {kLongTableName, kShortTableName}) {
      const std::size_t namesAt = NamesStart(count, tableName, true);
      const auto names = Names(b, namesAt, numbersAt, count);
      if (!names) continue;
      std::vector<std::uint16_t> numbers;
      for (std::size_t i = 0; i < count; ++i) numbers.push_back(format::DecodeLe16(b, numbersAt + 2 * i));
      if (!PlausibleNumbers(numbers)) continue;
      if (found) return false;  // two readings: believe neither
      HeaderTail t;
      t.layout = tableName == kLongTableName ? TailLayout::kLongName : TailLayout::kShortName;
      t.fieldCount = count;
      t.names = *names;
      t.fieldNumbers = numbers;
      t.sortOrderID = sortOrder;
      t.tableName = TableName(b, count, tableName, true);
      t.fieldList = FieldList(b, count, true);
      found = t;
    }
  }
  if (!found) {
    // The names did not survive: numbers 1..N before the sort order name,
    // after the last byte of a name and its NUL.
    std::size_t p = nameStart;
    std::vector<std::uint16_t> numbers;
    while (p >= 2) {
      const std::uint16_t v = format::DecodeLe16(b, p - 2);
      if (v == 0 || v > kMaxFields) break;
      numbers.push_back(v);
      p -= 2;
      if (v == 1) break;
    }
    std::reverse(numbers.begin(), numbers.end());
    const std::size_t count = numbers.size();
    bool sequential = count >= 2 && numbers.front() == 1;
    for (std::size_t i = 0; sequential && i < count; ++i) sequential = numbers[i] == i + 1;
    if (!sequential || p < 2 || b[p - 1] != 0 || !NameByte(b[p - 2])) return false;
    found = HeaderTail{};
    found->layout = TailLayout::kNumbersOnly;
    found->fieldCount = count;
    found->fieldNumbers = numbers;
    found->sortOrderID = sortOrder;
    ReadLastNames(b, p - 1, count, *found);
  }
  tail = *found;
  return true;
}

// Versions 3.0 and 3.5: names only, ending at end.
bool ReadNamesOnly(format::Bytes b, std::size_t end, TailLayout layout, HeaderTail& tail) {
  std::optional<HeaderTail> found;
  for (std::size_t count = 1; count <= kMaxFields; ++count) {
    const std::size_t namesAt = NamesStart(count, kShortTableName, false);
    if (namesAt >= end) break;
    const auto names = Names(b, namesAt, end, count);
    if (!names) continue;
    if (found) return false;
    HeaderTail t;
    t.layout = layout;
    t.fieldCount = count;
    t.names = *names;
    t.tableName = TableName(b, count, kShortTableName, false);
    t.fieldList = FieldList(b, count, false);
    found = t;
  }
  if (!found) return false;
  tail = *found;
  return true;
}

}  // namespace

std::uint8_t HeaderTail::version() const {
  switch (layout) {
    case TailLayout::kParadox3: return 3;
    case TailLayout::kParadox35: return 4;
    case TailLayout::kLongName: return 12;
    default: return 0;
  }
}

HeaderTail ReadHeaderTail(format::Bytes b) {
  HeaderTail tail;
  if (b.size() <= format::kFixedHeaderSize) return tail;
  if (b.size() % 2048 != 0) {
    // 3.0: the header is exactly as long as its content.
    if (b.back() == 0) ReadNamesOnly(b, b.size(), TailLayout::kParadox3, tail);
    return tail;
  }
  std::size_t end = b.size();
  while (end > format::kFixedHeaderSize && b[end - 1] == 0) --end;
  if (end == format::kFixedHeaderSize) return tail;
  if (ReadWithNumbers(b, end, tail)) return tail;
  // 3.5: the last name's NUL, then 6 bytes.
  if (end + 1 + kParadox35Tail <= b.size()) ReadNamesOnly(b, end + 1, TailLayout::kParadox35, tail);
  return tail;
}

}  // namespace goodsfix::structure
