/*
 * Builds the replacement for a table beside the old files and swaps it in on commit. Records pass
 * through the packer, whose finished blocks come back to onBlock, which appends them to the new
 * table and notes each block's first key for the index. Blob values too long for their record go
 * to a new .MB, opened when first needed. The commit writes every new file before it installs one,
 * then deletes the indexes that no longer match.
 */
#include "tables/engine/table_builder.h"

#include <algorithm>
#include <ctime>

#include "platform/paths.h"
#include "tables/engine/engine_error.h"
#include "tables/engine/key_order.h"
#include "tables/format/blob_file.h"
#include "tables/format/field_codec.h"
#include "tables/format/file_names.h"
#include "tables/format/header_counters.h"

namespace goodsfix::engine {

namespace {

namespace fmt = goodsfix::format;

// The blob file is copied piece by piece, so its size does not decide the memory used.
constexpr std::size_t kCopyChunk = 1 << 20;


bool HasBlobFields(const fmt::TableHeader& header) {
  return std::any_of(header.fields.begin(), header.fields.end(),
                     [](const fmt::Field& f) { return fmt::IsBlobType(f.type); });
}

bool IsMemo(fmt::FieldType type) {
  return type == fmt::FieldType::kMemo || type == fmt::FieldType::kFormattedMemo;
}

// Reads a whole small file region: the first n bytes of path.
std::vector<std::uint8_t> ReadStart(const std::string& path, std::size_t n) {
  // A shorter file gives fewer bytes, so the size of the result tells whether the region was
  // whole.
  platform::File file = platform::File::Open(path, platform::OpenMode::kRead);
  std::vector<std::uint8_t> bytes(n);
  bytes.resize(file.readAt(0, bytes.data(), n));
  return bytes;
}

}  // namespace

TableBuilder::TableBuilder(WriteTarget& target)
    : target_(target), keySize_(KeyLayoutOf(target.header).size), db_(target.path) {
  const auto& fields = target_.header.fields;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fmt::IsBlobType(fields[i].type)) blobFields_.push_back(i);
    if (fields[i].type == fmt::FieldType::kAutoIncrement) autoIncFields_.push_back(i);
  }
  // The old header holds the place in front of the blocks; finishFiles writes the updated one over
  // it.
  db_.append(fmt::Bytes(target_.header.raw.data(), target_.header.headerSize));
  restart();
}

TableBuilder::~TableBuilder() = default;

// Drops every record added so far and keeps the header, so that filling can begin again. An open
// .MB stays open and loses only the values added to it.
void TableBuilder::restart() {
  db_.truncate(target_.header.headerSize);
  packer_ = std::make_unique<fmt::BlockPacker>(
      target_.header.recordSize, target_.header.blockSize(),
      [this](const fmt::PackedBlock& block) { onBlock(block); });
  leaves_.clear();
  maxAutoInc_.reset();
  blobsUnreadable_ = 0;
  if (mb_) resetBlobWriter();
}

void TableBuilder::resetBlobWriter() {
  // Bytes before mbStart_ are the header, or the copied old file, and must survive a restart.
  mb_->truncate(mbStart_);
  mbWriter_ = std::make_unique<fmt::MbWriter>(
      mbStart_, mbModification_, [this](std::uint64_t at, fmt::Bytes bytes) {
        // The writer may return to an offset it has already written: only a write at the very end
        // grows the file.
        if (at == mb_->size()) {
          mb_->append(bytes);
        } else {
          mb_->writeAt(at, bytes);
        }
      });
}

void TableBuilder::onBlock(const fmt::PackedBlock& block) {
  db_.append(block.bytes);
  if (keySize_ == 0) return;
  // The key is read from the start of the block's first record, right behind the block header, so
  // the key fields must lead the record.
  const auto* first = block.bytes.data() + fmt::kBlockHeaderSize;
  leaves_.push_back(fmt::IndexEntry{std::vector<std::uint8_t>(first, first + keySize_),
                                    block.number, static_cast<std::uint32_t>(block.records)});
}

// Takes the record unchanged, blob descriptors included. They stay valid because openBlobFile
// copies the old blocks to the same offsets.
void TableBuilder::addOwn(fmt::Bytes record) {
  noteAutoInc(record);
  packer_->add(record);
}

void TableBuilder::addFrom(fmt::Bytes record, TableReader& source) {
  if (blobFields_.empty()) {
    addOwn(record);  // nothing to copy but the record's own bytes
    return;
  }
  // Descriptors are rewritten in a scratch copy, since the source's record is only lent for
  // reading.
  scratch_.assign(record.begin(), record.end());
  for (std::size_t i : blobFields_) copyBlob(scratch_, i, source);
  noteAutoInc(scratch_);
  packer_->add(scratch_);
}

// Values longer than the leader live in the .MB: read them from the source
// and store them in the new .MB, pointing the descriptor at the copy.
void TableBuilder::copyBlob(std::vector<std::uint8_t>& record, std::size_t index,
                            TableReader& source) {
  const fmt::Field& field = target_.header.fields[index];
  fmt::MutableBytes bytes(record.data() + field.offset, field.width);
  const fmt::BlobDescriptor d = fmt::DecodeBlobDescriptor(bytes);
  const std::size_t leader = field.width - fmt::kBlobDescriptorSize;
  // The whole value fits in the record: with a leader of 10 bytes, a length of 10 needs no .MB and
  // a length of 11 does.
  if (d.length <= leader) return;
  BlobValue value = source.readBlob(fmt::Bytes(record.data(), record.size()), index);
  // Empty data counts as unreadable too, because the descriptor promised more than the leader
  // holds.
  if (value.status != BlobValue::Status::kRead || value.data.empty()) {
    ++blobsUnreadable_;
    // A memo keeps the text in its leader as a shorter value: with a leader of 10, an unreadable
    // memo of 500 becomes one of 10. Other types are blanked whole.
    if (IsMemo(field.type) && leader > 0) {
      fmt::EncodeBlobDescriptor(bytes, fmt::BlobPlacement{0, static_cast<std::uint32_t>(leader), 0});
    } else {
      std::fill(bytes.begin(), bytes.end(), std::uint8_t{0});
    }
    return;
  }
  if (field.type == fmt::FieldType::kGraphic &&
      value.data.size() + fmt::kGraphicPrefixSize == d.length) {
    // The reader hands out the image; the .MB keeps it behind its prefix.
    std::vector<std::uint8_t> prefix(fmt::kGraphicPrefixSize, 0);
    prefix[0] = 1;
    prefix[3] = 1;
    // The size stored in the prefix is that of the image alone, without the prefix.
    fmt::EncodeLe32(prefix, 4, static_cast<std::uint32_t>(value.data.size()));
    value.data.insert(value.data.begin(), prefix.begin(), prefix.end());
  }
  fmt::EncodeBlobDescriptor(bytes, blobWriter().add(value.data));
}

void TableBuilder::noteAutoInc(fmt::Bytes record) {
  for (std::size_t i : autoIncFields_) {
    const fmt::Field& field = target_.header.fields[i];
    const fmt::Bytes value = record.subspan(field.offset, field.width);
    // All-zero bytes mean no value and must not be decoded as a number.
    if (fmt::IsAllZero(value)) continue;
    const std::int64_t n = fmt::DecodeInteger(value);
    if (!maxAutoInc_ || n > *maxAutoInc_) maxAutoInc_ = n;
  }
}

fmt::MbWriter& TableBuilder::blobWriter() {
  if (!mb_) openBlobFile();
  return *mbWriter_;
}

// The new .MB starts as a copy of the existing one (its blocks stay where
// the target's own records point), or as a fresh header block.
void TableBuilder::openBlobFile() {
  const std::string& existing = target_.family.blobFile;
  blobPath_ = existing.empty() ? fmt::BlobFilePath(target_.path) : existing;
  mb_ = std::make_unique<ReplacementFile>(blobPath_);
  std::vector<std::uint8_t> head;
  if (existing.empty()) {
    head = fmt::FreshMbHeader();
    mb_->append(head);
  } else {
    platform::File old = platform::File::Open(existing, platform::OpenMode::kRead);
    std::vector<std::uint8_t> chunk(kCopyChunk);
    for (std::uint64_t at = 0;;) {
      const std::size_t got = old.readAt(at, chunk.data(), chunk.size());
      if (got == 0) break;
      if (at == 0) head.assign(chunk.begin(), chunk.begin() + std::min(got, fmt::kMbBlockSize));
      mb_->append(fmt::Bytes(chunk.data(), got));
      at += got;
    }
  }
  // New values are appended in whole blocks, so the old file must end on a block boundary and
  // begin with a full block whose first byte is 0.
  if (head.size() < fmt::kMbBlockSize || mb_->size() % fmt::kMbBlockSize != 0 || head[0] != 0) {
    throw EngineError(code::kMemoCorrupt, {TableContext(target_.path)});
  }
  mbStart_ = mb_->size();
  mbModification_ = fmt::MbModification(head);
  resetBlobWriter();
}

// Replaces the blob file by its header alone, for a table that keeps none of its old records.
// Unlike openBlobFile it accepts a damaged header and writes a fresh one instead. It discards an
// .MB already opened, so it belongs before the first blob value.
void TableBuilder::emptyBlobFile() {
  const std::string& existing = target_.family.blobFile;
  if (existing.empty()) return;
  std::vector<std::uint8_t> head = ReadStart(existing, fmt::kMbBlockSize);
  head = head.size() == fmt::kMbBlockSize && head[0] == 0 ? fmt::EmptiedMbHeader(head)
                                                          : fmt::FreshMbHeader();
  blobPath_ = existing;
  mb_ = std::make_unique<ReplacementFile>(blobPath_);
  mbShrinks_ = true;
  mb_->append(head);
  mbStart_ = mb_->size();
  mbModification_ = fmt::MbModification(head);
  resetBlobWriter();
}

// The .PX keeps its own header; its index blocks are rebuilt from the first
// keys of the new data blocks.
void TableBuilder::buildIndex(std::vector<std::string>* notes) {
  const std::string& path = target_.family.primaryIndex;
  if (path.empty() || keySize_ == 0) return;
  std::vector<std::uint8_t> index;
  try {
    const auto fixed = ReadStart(path, fmt::kFixedHeaderSize);
    // Read in two steps, because the fixed part holds the size of the full header.
    const auto header = ReadStart(path, fmt::DecodeLe16(fixed, fmt::at::kHeaderSize));
    index = fmt::BuildPrimaryIndex(header, keySize_, leaves_);
  } catch (const fmt::FormatError& error) {
    notes->push_back("primary index " + path + " removed: " + error.what());
    // px_ stays empty, which makes removeOutOfDate delete the old index.
    return;
  }
  px_ = std::make_unique<ReplacementFile>(path);
  px_->append(index);
  px_->finish();
  notes->push_back("primary index " + path + " rebuilt");
}

std::vector<std::string> TableBuilder::commit() {
  std::vector<std::string> notes;
  finishFiles(&notes);
  installFiles(&notes);
  return notes;
}

// Writes out every new file and flushes it to the disk; nothing is in place
// yet.
void TableBuilder::finishFiles(std::vector<std::string>* notes) {
  // Must come first: the counts and leaves_ are complete only when the last block has passed
  // through onBlock.
  packer_->finish();
  std::vector<std::uint8_t> header(target_.header.raw.begin(),
                                   target_.header.raw.begin() + target_.header.headerSize);
  fmt::DataCounters counters;
  counters.records = static_cast<std::uint32_t>(packer_->records());
  counters.blocks = static_cast<std::uint16_t>(packer_->blocksWritten());
  // The counter is only ever raised: with 50 in the header, a highest value of 40 sets nothing and
  // 60 sets 60.
  if (maxAutoInc_ && *maxAutoInc_ > static_cast<std::int64_t>(target_.header.autoInc)) {
    counters.autoInc = static_cast<std::uint32_t>(*maxAutoInc_);
  }
  counters.updateTime = static_cast<std::uint32_t>(std::time(nullptr));
  fmt::WriteDataCounters(header, counters);
  db_.writeAt(0, header);
  db_.finish();
  // The engine does not open a table with blob fields without its .MB.
  if (!mb_ && target_.family.blobFile.empty() && HasBlobFields(target_.header)) openBlobFile();
  if (mb_) {
    mbWriter_->finish();
    mb_->finish();
  }
  buildIndex(notes);
}

// Renames the new files into place and removes the companions that would be
// out of date.
void TableBuilder::installFiles(std::vector<std::string>* notes) {
  const bool session = target_.heldBySession;
  // A grown .MB goes in before the table, since it still holds the blocks the old records point
  // to. If the table's install then fails, the old table still matches it.
  if (mb_ && !mbShrinks_) mb_->install(nullptr, session);
  db_.install(&target_.hold, session);
  // The statement has happened: nothing below may fail it.
  try {
    // An emptied .MB waits until the new table is in place, because the old records would point to
    // blocks it lacks.
    if (mb_ && mbShrinks_) mb_->install(nullptr, session);
    if (px_) px_->install(nullptr, session);
  } catch (const platform::SystemError& error) {
    notes->push_back("companion file not replaced: " + std::string(error.what()));
  }
  if (mb_ && target_.family.blobFile.empty()) notes->push_back("blob file " + blobPath_ + " created");
  removeOutOfDate(notes);
}

void TableBuilder::removeOutOfDate(std::vector<std::string>* notes) {
  std::vector<std::string> stale = target_.family.secondaryIndexes;
  // Without a rebuilt index, the old .PX describes blocks that are gone, so it is deleted along
  // with the secondary indexes.
  if (!px_ && !target_.family.primaryIndex.empty() && keySize_ > 0) {
    stale.insert(stale.begin(), target_.family.primaryIndex);
  }
  for (const std::string& index : stale) {
    try {
      platform::DeleteFile(index);
      // The primary index was already noted by buildIndex.
      if (index != target_.family.primaryIndex) {
        notes->push_back("secondary index " + index + " removed (out of date)");
      }
    } catch (const platform::SystemError& error) {
      notes->push_back("index " + index + " is out of date and could not be removed: " +
                       error.systemText());
    }
  }
  try {
    // Renames and deletions are changes to the folder, which flushing the files does not cover.
    platform::SyncDirectory(platform::FolderPart(db_.target()));
  } catch (const platform::SystemError& error) {
    notes->push_back(std::string("folder not flushed: ") + error.what());
  }

}

}  // namespace goodsfix::engine
