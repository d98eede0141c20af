// The consistency check of a working copy.
//
// Header fields used (little-endian):
//   0x00 u16 recordSize        0x02 u16 headerSize      0x04 u8 fileType
//   0x05 u8  maxTableSize (KB) 0x21 s16 numFields       0x39 u8 fileVersionID
//   0x25 u32 encryption key (levels 3 and 3.5; 0xFF00FF00 later)  0x5C u32 key (level 5+)
//   0x51 u16 realHeaderSize    0x64 u16 hiFieldID       0x66 u16 fieldNumbersOffset - 0x58
//   0x6E u16 sortOrderIDOffset - 0x58
//   fieldInfo[numFields] {u8 type, u8 size} at 0x78 (level 5 and later) or 0x58
//   field names at 0x7C + 6N + L (L = 261 from level 7 (0x0C), else 79)
// Data block N (1-based) starts at headerSize + (N - 1) * blockSize with
//   {u16 next, u16 prev, s16 addDataSize}; addDataSize is -recordSize for an
//   empty block, else (records - 1) * recordSize.
#include "tables/graft_check.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/files.h"
#include "tables/error.h"
#include "tables/format/bytes.h"
#include "tables/format/field_type.h"

namespace goodsfix {

namespace {

using format::Bytes;

struct Layout {
  std::uint32_t recordSize = 0;
  std::uint32_t headerSize = 0;
  std::uint32_t blockSize = 0;
  int numFields = 0;
  int version = 0;
  bool hasBlobFields = false;
  bool encrypted = false;  // blocks enciphered: their headers cannot be judged
};

// The layout the grafted header describes; nullopt when it describes none.
std::optional<Layout> ParseLayout(Bytes header) {
  if (header.size() < 0x58) return std::nullopt;
  Layout layout;
  layout.recordSize = format::DecodeLe16(header, 0x00);
  layout.headerSize = format::DecodeLe16(header, 0x02);
  const std::uint8_t file_type = format::DecodeU8(header, 0x04);
  const std::uint8_t block_kb = format::DecodeU8(header, 0x05);
  layout.numFields = format::DecodeLeS16(header, 0x21);
  layout.version = format::DecodeU8(header, 0x39);
  layout.blockSize = block_kb * 1024u;
  if ((file_type != 0 && file_type != 2) || block_kb < 1 || block_kb > 32) return std::nullopt;
  if (layout.version < 3 || layout.version > 15) return std::nullopt;
  if (layout.numFields < 1 || layout.numFields > 255 || layout.recordSize == 0) return std::nullopt;
  if (layout.headerSize < 0x58 || layout.recordSize + 6 > layout.blockSize) return std::nullopt;
  const std::size_t info = layout.version >= 5 ? 0x78 : 0x58;
  if (info + 2 * static_cast<std::size_t>(layout.numFields) > std::min<std::size_t>(header.size(), layout.headerSize)) {
    return std::nullopt;
  }
  std::uint32_t width_sum = 0;
  for (int i = 0; i < layout.numFields; ++i) {
    const auto type = format::FieldTypeFromCode(header[info + 2 * i]);
    const std::size_t width = type ? format::FieldWidth(*type, header[info + 2 * i + 1]) : 0;
    if (width == 0) return std::nullopt;
    width_sum += static_cast<std::uint32_t>(width);
    layout.hasBlobFields = layout.hasBlobFields || format::IsBlobType(*type);
  }
  if (width_sum != layout.recordSize) return std::nullopt;
  const std::uint32_t key = layout.version >= 5 ? format::DecodeLe32(header, 0x5C)
                                                : format::DecodeLe32(header, 0x25);
  layout.encrypted = key != 0 && key != 0xFF00FF00u;
  return layout;
}

// True when the block header fits the layout: links within the file, not to
// itself, and a record count the block can hold.
bool BlockParses(Bytes block, std::uint64_t number, std::uint64_t blocks, const Layout& layout) {
  const std::uint16_t next = format::DecodeLe16(block, 0);
  const std::uint16_t prev = format::DecodeLe16(block, 2);
  const std::int32_t add = format::DecodeLeS16(block, 4);
  if (next > blocks || prev > blocks || next == number || prev == number) return false;
  const auto record = static_cast<std::int32_t>(layout.recordSize);
  if (add == -record) return true;
  const auto capacity = static_cast<std::int32_t>((layout.blockSize - 6) / layout.recordSize);
  return add >= 0 && add % record == 0 && add / record < capacity;
}

// Reads the blocks a run at a time through one buffer: a table of any size
// needs the same memory, and a large table few reads.
void ScanBlocks(platform::File& file, std::uint64_t length, const Layout& layout,
                GraftReport& report) {
  if (length <= layout.headerSize) return;
  const std::uint64_t body = length - layout.headerSize;
  report.blocks = body / layout.blockSize + (body % layout.blockSize >= 6 ? 1 : 0);
  const std::uint64_t run = std::max<std::uint64_t>(1, (std::uint64_t{1} << 20) / layout.blockSize);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(run * layout.blockSize));
  for (std::uint64_t first = 1; first <= report.blocks; first += run) {
    const std::uint64_t offset = layout.headerSize + (first - 1) * layout.blockSize;
    const std::size_t got = file.readAt(offset, buffer.data(), buffer.size());
    for (std::uint64_t i = 0; i < run && first + i <= report.blocks; ++i) {
      const std::size_t at = static_cast<std::size_t>(i * layout.blockSize);
      if (at + 6 > got) break;
      if (BlockParses(Bytes(buffer.data() + at, 6), first + i, report.blocks, layout)) {
        ++report.blocksParsed;
      }
    }
  }
}

// Reads the NUL-terminated string at offset; nullopt when it runs past the end.
std::optional<std::string> CString(Bytes bytes, std::size_t offset) {
  if (offset >= bytes.size()) return std::nullopt;
  const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(offset);
  const auto nul = std::find(begin, bytes.end(), std::uint8_t{0});
  if (nul == bytes.end()) return std::nullopt;
  return std::string(begin, nul);
}

bool IsSortOrderName(const std::string& name) {
  if (name.empty() || name.size() > 31) return false;
  return std::all_of(name.begin(), name.end(), [](char c) { return c > 32 && c < 127; });
}

// The rest of the header after a graft must fit the grafted offsets; returns
// what does not, or an empty string.
std::string CheckTail(Bytes header, const Layout& layout) {
  const std::size_t n = static_cast<std::size_t>(layout.numFields);
  const std::size_t name_area = layout.version >= 12 ? 261 : 79;
  std::size_t at = 0x7C + 6 * n + name_area;
  for (std::size_t i = 0; i < n; ++i) {
    const auto name = CString(header, at);
    if (!name) return "field names run past the header";
    at += name->size() + 1;
  }
  if (at != 0x58u + format::DecodeLe16(header, 0x66)) return "field names do not end at the field numbers";
  const std::uint16_t hi_field_id = format::DecodeLe16(header, 0x64);
  format::RequireRange(header, at, 2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint16_t id = format::DecodeLe16(header, at + 2 * i);
    if (id < 1 || id >= hi_field_id) return "implausible field number";
  }
  const std::size_t sort_at = 0x58u + format::DecodeLe16(header, 0x6E);
  const auto sort_order = CString(header, sort_at);
  if (!sort_order || !IsSortOrderName(*sort_order)) return "no sort order name";
  const std::size_t end = sort_at + sort_order->size() + 1;
  if (end != format::DecodeLe16(header, 0x51)) return "sort order name does not end at the header's end";
  if (layout.headerSize != (end + 0x7FF) / 0x800 * 0x800) return "header size does not fit the header's end";
  return {};
}

}  // namespace

GraftReport CheckGraft(const std::string& path) {
  platform::File file = platform::File::Open(path, platform::OpenMode::kRead);
  const std::uint64_t length = file.size();
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(length, 0x10000)));
  bytes.resize(file.readAt(0, bytes.data(), bytes.size()));
  const Bytes all(bytes.data(), bytes.size());
  const auto layout = ParseLayout(all);
  if (!layout) throw Error(kNotATableHeader);
  GraftReport report;
  report.hasBlobFields = layout->hasBlobFields;
  ScanBlocks(file, length, *layout, report);
  if (!layout->encrypted && report.blocksParsed * 2 < report.blocks) throw Error(kStructureMismatch);
  if (layout->version >= 5) {
    const Bytes header = all.first(std::min<std::size_t>(all.size(), layout->headerSize));
    try {
      report.tailProblem = CheckTail(header, *layout);
    } catch (const format::FormatError& e) {
      report.tailProblem = e.what();
    }
    report.tail = report.tailProblem.empty() ? GraftReport::Tail::kFits : GraftReport::Tail::kDoesNotFit;
  }
  return report;
}

}  // namespace goodsfix
