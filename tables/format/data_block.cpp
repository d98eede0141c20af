/*
 * Translates the 6-byte block header between bytes and BlockHeader, and turns its signed
 * addDataSize into a checked record count.
 */
#include "tables/format/data_block.h"

namespace goodsfix::format {

BlockHeader DecodeBlockHeader(Bytes block) {
  BlockHeader header;
  header.next = DecodeLe16(block, 0);
  header.prev = DecodeLe16(block, 2);
  header.addDataSize = DecodeLeS16(block, 4);
  return header;
}

void EncodeBlockHeader(MutableBytes block, const BlockHeader& header) {
  EncodeLe16(block, 0, header.next);
  EncodeLe16(block, 2, header.prev);
  EncodeLe16(block, 4, static_cast<std::uint16_t>(header.addDataSize));
}

std::optional<std::size_t> RecordsInBlock(std::int16_t addDataSize, std::size_t recordSize,
                                          std::size_t capacity) {
  const auto size = static_cast<std::int64_t>(recordSize);
  if (size <= 0) return std::nullopt;
  // Must come before the negative test, which would reject an empty block.
  if (addDataSize == -size) return 0;
  if (addDataSize < 0 || addDataSize % size != 0) return std::nullopt;
  // addDataSize locates the last record, so with 100-byte records 300 means four.
  const auto count = static_cast<std::size_t>(addDataSize / size) + 1;
  if (count > capacity) return std::nullopt;
  return count;
}

}  // namespace goodsfix::format
