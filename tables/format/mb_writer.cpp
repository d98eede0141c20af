/*
 * Packs blob values into 4096-byte blocks and passes the bytes to a sink by file offset. A value
 * of up to kMbSuballocLimit bytes goes into a shared block kept in memory, a longer one straight
 * to the sink in blocks of its own. Both take their space from end_, so the open shared block
 * keeps its place while long values land behind it. It is written when the next small value does
 * not fit, or by finish(), which must therefore follow the last add().
 */
#include "tables/format/mb_writer.h"

#include <algorithm>
#include <cstring>

namespace goodsfix::format {

namespace {

constexpr std::size_t kChunk = 16;
constexpr std::size_t kSlots = 64;
constexpr std::size_t kSlotTable = 0x0C;
// The slot table ends at 0x0C + 64 * 5 = 0x14C; the next 16-byte boundary is 0x150, chunk 21. That
// leaves chunks 21 to 255, and their numbers fit the slot's single byte.
constexpr std::size_t kFirstDataChunk = 0x150 / kChunk;
constexpr std::size_t kChunksPerBlock = kMbBlockSize / kChunk;
constexpr std::size_t kLargeHeader = 9;
constexpr std::size_t kFreeListStart = 0x38;
constexpr std::size_t kDescriptorSize = 10;

}  // namespace

std::vector<std::uint8_t> FreshMbHeader() {
  std::vector<std::uint8_t> header(kMbBlockSize, 0);
  MutableBytes h(header);
  EncodeU8(h, 0x00, 0);
  EncodeLe16(h, 0x01, 1);
  EncodeLe16(h, 0x03, 1);
  const std::uint8_t constant[] = {0x82, 0x73, 0x02, 0x00, 0x29, 0x00};
  std::memcpy(header.data() + 0x05, constant, sizeof constant);
  EncodeLe16(h, 0x0B, 0x1000);
  EncodeLe16(h, 0x0D, 0x1000);
  EncodeU8(h, 0x10, 0x10);
  EncodeLe16(h, 0x11, 0x40);
  EncodeLe16(h, 0x13, 0x800);
  EncodeLe16(h, 0x29, 0x02A1);
  return header;
}

std::vector<std::uint8_t> EmptiedMbHeader(Bytes templateHeader) {
  RequireRange(templateHeader, 0, kMbBlockSize);
  std::vector<std::uint8_t> header(templateHeader.begin(), templateHeader.begin() + kMbBlockSize);
  std::fill(header.begin() + kFreeListStart, header.end(), std::uint8_t{0});
  return header;
}

std::uint16_t MbModification(Bytes header) { return DecodeLe16(header, 0x03); }

MbWriter::MbWriter(std::uint64_t end, std::uint16_t modification, Sink sink)
    : end_(end), modification_(modification), sink_(std::move(sink)) {
  // Placements OR a slot number into the low bits of a block offset, which works only while
  // offsets are multiples of 4096.
  if (end_ % kMbBlockSize != 0) {
    throw FormatError("blob file length " + std::to_string(end_) + " is not a multiple of 4096");
  }
}

BlobPlacement MbWriter::add(Bytes value) {
  if (value.empty() || value.size() > 0x7FFFFFFFu) {
    throw FormatError("blob of " + std::to_string(value.size()) + " bytes cannot be stored");
  }
  return value.size() <= kMbSuballocLimit ? addSmall(value) : addLarge(value);
}

BlobPlacement MbWriter::addSmall(Bytes value) {
  const std::size_t chunks = (value.size() + kChunk - 1) / kChunk;
  // A small value needs at most 128 chunks and a new block has 235, so after this flush the value
  // fits.
  if (!small_.empty() && (nextSlot_ < 0 || nextChunk_ + chunks > kChunksPerBlock)) flushSmall();
  if (small_.empty()) {
    small_.assign(kMbBlockSize, 0);
    EncodeU8(small_, 0, 3);
    EncodeLe16(small_, 1, 1);
    // The place is reserved now but written later, so the sink may get a higher offset before this
    // one.
    smallOffset_ = end_;
    end_ += kMbBlockSize;
    nextSlot_ = static_cast<int>(kSlots) - 1;
    nextChunk_ = kFirstDataChunk;
  }
  const auto slot = static_cast<std::size_t>(nextSlot_--);
  MutableBytes block(small_);
  const std::size_t entry = kSlotTable + 5 * slot;
  EncodeU8(block, entry, static_cast<std::uint8_t>(nextChunk_));
  EncodeU8(block, entry + 1, static_cast<std::uint8_t>(chunks));
  EncodeLe16(block, entry + 2, modification_);
  // A full last chunk counts as 16, not 0: 100 bytes take 7 chunks with 4 in the last, 32 bytes
  // take 2 with 16.
  EncodeU8(block, entry + 4, static_cast<std::uint8_t>(value.size() - kChunk * (chunks - 1)));
  std::memcpy(small_.data() + nextChunk_ * kChunk, value.data(), value.size());
  nextChunk_ += chunks;
  return BlobPlacement{static_cast<std::uint32_t>(smallOffset_ | slot),
                       static_cast<std::uint32_t>(value.size()), modification_};
}

BlobPlacement MbWriter::addLarge(Bytes value) {
  // The header shares the first block: 4087 bytes still fit one unit, 4088 need two.
  const std::size_t units = (kLargeHeader + value.size() + kMbBlockSize - 1) / kMbBlockSize;
  // Checked before end_ moves, so a refused value leaves the writer as it was.
  if (units > 0xFFFF || end_ + units * kMbBlockSize > 0xFFFFFF00u) {
    throw FormatError("blob file would grow past 4 GB");
  }
  std::vector<std::uint8_t> head(kLargeHeader, 0);
  EncodeU8(head, 0, 2);
  EncodeLe16(head, 1, static_cast<std::uint16_t>(units));
  EncodeLe32(head, 3, static_cast<std::uint32_t>(value.size()));
  EncodeLe16(head, 7, modification_);
  const std::uint64_t offset = end_;
  end_ += units * kMbBlockSize;
  sink_(offset, head);
  sink_(offset + kLargeHeader, value);
  // Zero-filling the last unit keeps the file length a multiple of 4096.
  const std::size_t tail = units * kMbBlockSize - kLargeHeader - value.size();
  if (tail > 0) {
    const std::vector<std::uint8_t> zeros(tail, 0);
    sink_(offset + kLargeHeader + value.size(), zeros);
  }
  return BlobPlacement{static_cast<std::uint32_t>(offset | 0xFF),
                       static_cast<std::uint32_t>(value.size()), modification_};
}

void MbWriter::flushSmall() {
  // An empty small_ means no open block, so finish() may be called again without a second write.
  if (small_.empty()) return;
  sink_(smallOffset_, small_);
  small_.clear();
}

void MbWriter::finish() { flushSmall(); }

void EncodeBlobDescriptor(MutableBytes field, const BlobPlacement& placement) {
  if (field.size() < kDescriptorSize) throw FormatError("blob field shorter than 10 bytes");
  const std::size_t at = field.size() - kDescriptorSize;
  EncodeLe32(field, at, placement.pointer);
  EncodeLe32(field, at + 4, placement.length);
  EncodeLe16(field, at + 8, placement.modification);
}

}  // namespace goodsfix::format
