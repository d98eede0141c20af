#include "tables/format/block_packer.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace goodsfix::format {

void EncodePackedBlockHeader(MutableBytes block, std::uint16_t next, std::uint16_t prev,
                             std::size_t records, std::size_t recordSize) {
  EncodeBlockHeader(block, BlockHeader{next, prev, AddDataSizeFor(records, recordSize)});
}

BlockPacker::BlockPacker(std::size_t recordSize, std::size_t blockSize, Sink sink)
    : recordSize_(recordSize), capacity_(0), sink_(std::move(sink)), block_(blockSize, 0) {
  if (recordSize == 0 || blockSize < kBlockHeaderSize + recordSize) {
    throw FormatError("record size " + std::to_string(recordSize) + " does not fit a block of " +
                      std::to_string(blockSize) + " bytes");
  }
  capacity_ = (blockSize - kBlockHeaderSize) / recordSize;
}

void BlockPacker::add(Bytes record) {
  if (record.size() != recordSize_) {
    throw FormatError("record of " + std::to_string(record.size()) + " bytes, expected " +
                      std::to_string(recordSize_));
  }
  if (inBlock_ == capacity_) emit(false);
  if (inBlock_ == 0 && blocksWritten_ >= kMaxBlocks) {
    throw FormatError("table would need more than 65535 blocks");
  }
  std::memcpy(block_.data() + kBlockHeaderSize + inBlock_ * recordSize_, record.data(),
              recordSize_);
  ++inBlock_;
  ++records_;
}

void BlockPacker::finish() {
  if (inBlock_ > 0) emit(true);
}

void BlockPacker::emit(bool last) {
  const auto number = static_cast<std::uint16_t>(blocksWritten_ + 1);
  const auto next = static_cast<std::uint16_t>(last ? 0 : number + 1);
  const auto prev = static_cast<std::uint16_t>(number - 1);
  EncodePackedBlockHeader(block_, next, prev, inBlock_, recordSize_);
  // Zero tail: nothing of an earlier block may survive behind the records.
  std::fill(block_.begin() + static_cast<std::ptrdiff_t>(kBlockHeaderSize + inBlock_ * recordSize_),
            block_.end(), std::uint8_t{0});
  sink_(PackedBlock{number, Bytes(block_.data(), block_.size()), inBlock_});
  ++blocksWritten_;
  inBlock_ = 0;
}

}  // namespace goodsfix::format
