/*
 * Turns the descriptor bytes that a record holds for a blob field into the value itself. An empty
 * value, or one short enough to sit whole in the descriptor's leader, is answered without touching
 * the BLOB file. For others the file is opened on first need, and the type of the block at the
 * descriptor's offset chooses the single-blob or the suballocated path. Both paths compare length
 * and modification with the descriptor before they take data, and a SystemError on the way becomes
 * an unreadable value with its reason.
 */
#include "tables/engine/blob_reader.h"

#include <algorithm>
#include <utility>

#include "tables/engine/table_family.h"
#include "tables/format/blob_file.h"

namespace goodsfix::engine {

namespace fmt = goodsfix::format;

namespace {

constexpr char kMissing[] = "BLOB file is missing.";

// Clearing data matters after a failed read, when the buffer has already been resized to the full
// length. storedLength is kept, so the caller still knows how long the value should have been.
BlobValue Unreadable(BlobValue value, std::string problem) {
  value.status = BlobValue::Status::kUnreadable;
  value.data.clear();
  value.problem = std::move(problem);
  return value;
}

bool HasGraphicPrefix(const std::vector<std::uint8_t>& data) {
  return data.size() >= fmt::kGraphicPrefixSize && data[0] == 1 && data[1] == 0 &&
         data[2] == 0 && data[3] == 1;
}

}  // namespace

BlobReader::BlobReader(std::string tablePath) : tablePath_(std::move(tablePath)) {}

// Setting tried_ here keeps openBlobFile from searching by path, since tablePath_ is empty in this
// mode; it then only reports whether source_ is set.
BlobReader::BlobReader(ByteSource* blobFile) : tried_(true), source_(blobFile) {
  if (!source_) {
    openProblem_ = kMissing;
    return;
  }
  try {
    size_ = source_->size();
  } catch (const platform::SystemError& e) {
    openProblem_ = "cannot open " + source_->name() + ": " + e.systemText();
    source_ = nullptr;
  }
}

bool BlobReader::openBlobFile() {
  // One attempt serves the reader's whole life: after a failure source_ stays null and
  // openProblem_ keeps the reason for each later value.
  if (tried_) return source_ != nullptr;
  tried_ = true;
  const std::string blobPath = FindBlobFile(tablePath_);
  if (blobPath.empty()) {
    openProblem_ = kMissing;
    return false;
  }
  try {
    file_ = std::make_unique<FileSource>(platform::File::Open(blobPath, platform::OpenMode::kRead));
    size_ = file_->size();
  } catch (const platform::SystemError& e) {
    openProblem_ = "cannot open " + blobPath + ": " + e.systemText();
    // size() may throw after the file has been opened, so the handle is dropped here; source_ is
    // set only once both steps succeed.
    file_.reset();
    return false;
  }
  source_ = file_.get();
  return true;
}

bool BlobReader::readAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t n) {
  // Subtracting after the first test avoids the wrap that offset + n could have. With size_ 100,
  // offset 90 and n 20, 20 exceeds the 10 bytes left and the read is refused.
  if (offset > size_ || n > size_ - offset) return false;
  try {
    return source_->readAt(offset, buffer, n) == n;
  } catch (const platform::SystemError&) {
    return false;
  }
}

BlobValue BlobReader::read(fmt::Bytes field, fmt::FieldType type) {
  const fmt::BlobDescriptor d = fmt::DecodeBlobDescriptor(field);
  BlobValue value;
  value.storedLength = d.length;
  if (d.length == 0) return value;
  if (d.length <= d.leader.size()) {
    value.status = BlobValue::Status::kRead;
    value.data.assign(d.leader.begin(), d.leader.begin() + d.length);
    return value;
  }
  if (!openBlobFile()) return Unreadable(std::move(value), openProblem_);
  // size_ is only known once openBlobFile has succeeded, so this test must follow it.
  if (d.offset == 0 || d.offset >= size_)
    return Unreadable(std::move(value), "blob offset " + std::to_string(d.offset) +
                                            " outside the BLOB file");
  std::uint8_t head[3];
  if (!readAt(d.offset, head, sizeof head)) return Unreadable(std::move(value), "read failure");
  const fmt::MbBlockHead block = fmt::DecodeMbBlockHead(fmt::Bytes(head, sizeof head));
  if (block.type == fmt::kMbSingleBlock) value = readSingle(d, std::move(value));
  else if (block.type == fmt::kMbSuballocatedBlock) value = readSuballocated(d, std::move(value));
  else
    return Unreadable(std::move(value), "blob points at a BLOB file block of type " +
                                            std::to_string(block.type));
  // After this, data is kGraphicPrefixSize bytes shorter than storedLength.
  if (value.status == BlobValue::Status::kRead && type == fmt::FieldType::kGraphic &&
      HasGraphicPrefix(value.data))
    value.data.erase(value.data.begin(), value.data.begin() + fmt::kGraphicPrefixSize);
  return value;
}

BlobValue BlobReader::readSingle(const fmt::BlobDescriptor& d, BlobValue value) {
  if (d.index != fmt::kMbSingleIndex)
    return Unreadable(std::move(value), "slot index on a single-blob block");
  std::uint8_t head[fmt::kMbSingleDataOffset];
  if (!readAt(d.offset, head, sizeof head)) return Unreadable(std::move(value), "read failure");
  const fmt::Bytes bytes(head, sizeof head);
  const fmt::MbBlockHead block = fmt::DecodeMbBlockHead(bytes);
  const fmt::MbSingleHead single = fmt::DecodeMbSingleHead(bytes);
  if (single.length != d.length)
    return Unreadable(std::move(value), "blob length " + std::to_string(d.length) +
                                            " differs from the BLOB file's " +
                                            std::to_string(single.length));
  if (single.modification != d.modification)
    return Unreadable(std::move(value), "BLOB has been modified.");
  // Widened before multiplying so the product can't overflow 32 bits. Checking the block's room
  // and the file's end before the resize keeps a damaged length from allocating more than the file
  // holds.
  const std::uint64_t room = static_cast<std::uint64_t>(block.units) * fmt::kMbUnit;
  if (room < fmt::kMbSingleDataOffset + static_cast<std::uint64_t>(d.length) ||
      d.offset + fmt::kMbSingleDataOffset + static_cast<std::uint64_t>(d.length) > size_)
    return Unreadable(std::move(value), "blob runs past its block or the BLOB file");
  value.data.resize(d.length);
  if (!readAt(d.offset + fmt::kMbSingleDataOffset, value.data.data(), d.length))
    return Unreadable(std::move(value), "read failure");
  value.status = BlobValue::Status::kRead;
  return value;
}

BlobValue BlobReader::readSuballocated(const fmt::BlobDescriptor& d, BlobValue value) {
  if (d.index >= fmt::kMbSlots)
    return Unreadable(std::move(value), "slot index " + std::to_string(d.index) + " out of range");
  std::uint8_t table[fmt::kMbSlots * fmt::kMbSlotSize];
  if (!readAt(d.offset + fmt::kMbSlotTable, table, sizeof table))
    return Unreadable(std::move(value), "read failure");
  const fmt::MbSlot slot = fmt::DecodeMbSlot(fmt::Bytes(table, sizeof table), d.index);
  if (slot.offset == 0 || slot.length() != d.length)
    return Unreadable(std::move(value), "blob slot " + std::to_string(d.index) +
                                            " does not hold a value of " +
                                            std::to_string(d.length) + " bytes");
  if (slot.modification != d.modification)
    return Unreadable(std::move(value), "BLOB has been modified.");
  // Slot offsets count 16-byte steps from the block's start: 21 means byte 336. The value must end
  // within the first kMbUnit bytes, which also bounds the allocation; readAt refuses a range past
  // the file's end.
  const std::uint64_t start = static_cast<std::uint64_t>(slot.offset) * 16;
  if (start + d.length > fmt::kMbUnit)
    return Unreadable(std::move(value), "blob slot runs past its block");
  value.data.resize(d.length);
  if (!readAt(d.offset + start, value.data.data(), d.length))
    return Unreadable(std::move(value), "read failure");
  value.status = BlobValue::Status::kRead;
  return value;
}

}  // namespace goodsfix::engine
