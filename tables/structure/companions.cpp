/*
 * Reads the files beside a table into plain structures, and checks blob descriptors against the
 * blob file. The index and validity readers each make one pass and return either a complete result
 * or nothing. BlobFileReader stays open instead: each query goes through locate, which turns a
 * pointer and length into a file offset and keeps the block heads it has read. The methods that
 * look at a value's content, head and graphic, thus read only where locate has confirmed a value
 * of that length.
 */
#include "tables/structure/companions.h"

#include <algorithm>
#include <set>

#include "tables/format/blob_file.h"
#include "tables/format/data_block.h"
#include "tables/format/field_type.h"
#include "tables/format/header.h"
#include "tables/format/px_reader.h"

namespace goodsfix::structure {

namespace {

constexpr std::size_t kValFooterAt = 0x09;
constexpr std::size_t kValFooterFixed = 6;
constexpr std::size_t kMaxValBytes = 1 << 20;

// The name stays empty here, for the caller to fill. A known type code with a size that gives no
// width is refused like an unknown code.
std::optional<format::FieldSpec> Spec(std::uint8_t code, std::uint8_t size) {
  const auto type = format::FieldTypeFromCode(code);
  if (!type || format::FieldWidth(*type, size) == 0) return std::nullopt;
  return format::FieldSpec{"", *type, size};
}

}  // namespace

std::optional<PrimaryIndex> ReadPrimaryIndex(ByteReader& px, std::string* problem) {
  const format::IndexReadAt read = [&px](std::uint64_t offset, format::MutableBytes out) -> std::size_t {
    const std::vector<std::uint8_t> bytes = px.read(offset, out.size());
    // The returned count can be below out.size() at the end of the file, and the rest of out is
    // then left untouched.
    const std::size_t n = std::min(bytes.size(), out.size());
    std::copy_n(bytes.begin(), n, out.begin());
    return n;
  };
  const auto key = format::ReadPrimaryIndexKey(read, problem);
  if (!key) return std::nullopt;
  PrimaryIndex index;
  index.keys = key->fields;
  index.version = key->header.fileVersionID;
  index.sortOrder = key->header.sortOrder;
  index.keySize = key->keySize;
  for (format::IndexEntry& entry : format::ReadFirstLeafBlock(px.size(), read, *key))
    index.leaves.push_back({std::move(entry.key), entry.block, entry.records});
  return index;
}

std::optional<ValidityFile> ReadValidityFile(ByteReader& val, std::string* problem) {
  auto fail = [&](std::string why) -> std::optional<ValidityFile> {
    if (problem) *problem = std::move(why);
    return std::nullopt;
  };
  // Checked before the read, because the whole file is loaded at once; a file of exactly 1 << 20
  // bytes still passes.
  if (val.size() > kMaxValBytes) return fail("too large for a validity file");
  const std::vector<std::uint8_t> bytes = val.read(0, static_cast<std::size_t>(val.size()));
  const format::Bytes b(bytes);
  // 13 bytes are the least that hold the version byte and the u32 footer offset.
  if (b.size() < kValFooterAt + 4) return fail("too short");
  ValidityFile file;
  file.version = b[1];
  if (file.version < 5 || file.version > format::kMaxVersion) return fail("no field list in this version");
  std::size_t at = format::DecodeLe32(b, kValFooterAt);
  if (at + kValFooterFixed > b.size()) return fail("footer past the end");
  const std::size_t count = format::DecodeLe16(b, at);
  if (count < 1 || count > 255) return fail("field count " + std::to_string(count));
  at += kValFooterFixed;
  const std::size_t nameLength = file.version >= 12 ? 261 : 79;
  // Covers the numbers, the type and size pairs and the table name together, so the loops below
  // index without checks. For 3 fields in version 12 that is 12 + 261 = 273 bytes from here.
  if (at + 4 * count + nameLength > b.size()) return fail("field list past the end");
  for (std::size_t i = 0; i < count; ++i) file.numbers.push_back(format::DecodeLe16(b, at + 2 * i));
  at += 2 * count;
  for (std::size_t i = 0; i < count; ++i) {
    const auto spec = Spec(b[at + 2 * i], b[at + 2 * i + 1]);
    if (!spec) return fail("field " + std::to_string(i + 1) + " of no known type");
    file.fields.push_back(*spec);
  }
  at += 2 * count;
  // A name with no NUL fills the whole area; at then moves by the full area, not by the name's
  // length.
  const auto nameEnd = std::find(b.begin() + static_cast<std::ptrdiff_t>(at),
                                 b.begin() + static_cast<std::ptrdiff_t>(at + nameLength), 0);
  file.tableName.assign(b.begin() + static_cast<std::ptrdiff_t>(at), nameEnd);
  at += nameLength;
  // Names follow in field order, so they pair with the specs pushed above. A missing NUL or an
  // empty name rejects the whole file, as later names could no longer be matched to their fields.
  for (auto& field : file.fields) {
    const auto end = std::find(b.begin() + static_cast<std::ptrdiff_t>(at), b.end(), 0);
    if (end == b.end() || end == b.begin() + static_cast<std::ptrdiff_t>(at)) return fail("field names damaged");
    field.name.assign(b.begin() + static_cast<std::ptrdiff_t>(at), end);
    at = static_cast<std::size_t>(end - b.begin()) + 1;
  }
  return file;
}

bool BlobFileLooksEncrypted(ByteReader& mb) {
  constexpr std::size_t kPart = 256;
  // Fewer different byte values than this in the pattern: a fill, not a
  // cipher's output.
  constexpr std::size_t kVariedValues = 64;
  const std::vector<std::uint8_t> block = mb.read(0, format::kMbUnit);
  if (block.size() < format::kMbUnit) return false;
  const auto part = [&](std::size_t i) { return block.begin() + static_cast<std::ptrdiff_t>(i * kPart); };
  // Part 1 is the pattern and parts 2 to 15 must equal it; part 0 is left out, since the block's
  // own header bytes lie there.
  for (std::size_t i = 2; i < format::kMbUnit / kPart; ++i) {
    if (!std::equal(part(1), part(2), part(i))) return false;
  }
  // A block of zeros also repeats perfectly, but has one distinct value and so returns false here.
  const std::set<std::uint8_t> values(part(1), part(2));
  return values.size() >= kVariedValues;
}

std::unique_ptr<BlobFileReader> BlobFileReader::Open(std::unique_ptr<ByteReader> file) {
  // Accepts a null file, so the result of OpenCompanionReader can be passed on directly when there
  // is no such companion.
  if (!file || file->size() < format::kMbUnit) return nullptr;
  const std::vector<std::uint8_t> head = file->read(0, 3);
  if (head.size() < 3 || head[0] != format::kMbHeaderBlock) return nullptr;
  return std::unique_ptr<BlobFileReader>(new BlobFileReader(std::move(file)));
}

std::optional<std::uint64_t> BlobFileReader::locate(std::uint32_t pointer, std::uint32_t length) {
  // The low byte is the slot index and the rest the block's offset: 0x3005 means index 5 in the
  // block at 0x3000. Offset 0 is the header block and holds no values.
  const std::uint64_t block = pointer & ~0xFFu;
  const std::uint32_t index = pointer & 0xFFu;
  if (block == 0 || block % format::kMbUnit != 0 || block + format::kMbUnit > file_->size()) return std::nullopt;
  // Slots of one block share a single read of its head. A short head is kept too, and refused by
  // the size check on each later call.
  auto found = heads_.find(block);
  if (found == heads_.end()) {
    found = heads_.emplace(block, file_->read(block, format::kMbSlotTable + format::kMbSlots * format::kMbSlotSize))
                .first;
  }
  const std::vector<std::uint8_t>& head = found->second;
  if (head.size() < format::kMbSlotTable + format::kMbSlots * format::kMbSlotSize) return std::nullopt;
  const format::Bytes bytes(head);
  const format::MbBlockHead kind = format::DecodeMbBlockHead(bytes);
  if (kind.type == format::kMbSingleBlock && index == format::kMbSingleIndex) {
    const format::MbSingleHead single = format::DecodeMbSingleHead(bytes);
    // The stored length must equal the descriptor's, so a pointer that merely lands on a valid
    // block is not enough.
    if (single.length != length || block + format::kMbSingleDataOffset + length > file_->size()) return std::nullopt;
    return block + format::kMbSingleDataOffset;
  }
  if (kind.type == format::kMbSuballocatedBlock && index < format::kMbSlots) {
    const format::MbSlot slot = format::DecodeMbSlot(bytes.subspan(format::kMbSlotTable), index);
    if (slot.offset == 0 || slot.length() != length) return std::nullopt;
    // Slot offsets count 16-byte steps from the block's start: 0x20 is 512 bytes in. Offset 0 was
    // refused above, as it would point at the block's head.
    const std::uint64_t at = block + 16u * slot.offset;
    if (at + length > block + format::kMbUnit || at + length > file_->size()) return std::nullopt;
    return at;
  }
  return std::nullopt;
}

bool BlobFileReader::holds(std::uint32_t pointer, std::uint32_t length) { return locate(pointer, length).has_value(); }

std::vector<std::uint8_t> BlobFileReader::head(std::uint32_t pointer, std::uint32_t length, std::size_t n) {
  const auto at = locate(pointer, length);
  if (!at) return {};
  // Stops at the value's end, so bytes of a neighbouring value are never returned.
  return file_->read(*at, std::min<std::size_t>(n, length));
}

bool BlobFileReader::graphic(std::uint32_t pointer, std::uint32_t length) {
  // A value under 8 bytes gives a shorter head and fails the size test before any index is used.
  // The u32 at 4 must also agree with the length once the prefix is added, which rules out other
  // data that happens to start with the same four bytes.
  const std::vector<std::uint8_t> h = head(pointer, length, 8);
  return h.size() == 8 && h[0] == 1 && h[1] == 0 && h[2] == 0 && h[3] == 1 &&
         format::DecodeLe32(h, 4) + format::kGraphicPrefixSize == length;
}

}  // namespace goodsfix::structure
