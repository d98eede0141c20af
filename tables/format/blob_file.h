// The .MB file beside a table with blob fields.
//
// Byte order: little-endian. The file is a sequence of blocks of 4096-byte
// units, aligned at 4096; no chain links them (descriptors in the records
// point at them). Every block starts with:
//
//   off  size  field
//   0    u8    type: 0 header, 2 single blob, 3 suballocated, 4 free
//   1    u16   length in 4096-byte units
//
// Type 2 (one value):   3 u32 length, 7 u16 modification number, 9 the data.
// Type 3 (4 KB, up to 64 small values): slot i at 12 + 5 i:
//   u8 data offset / 16, u8 16-byte chunks, u16 modification number,
//   u8 bytes used in the last chunk (1..16); value length =
//   (chunks - 1) * 16 + last; data at block + 16 * offset.
// Graphic values carry an 8-byte prefix (01 00 00 01, u32 image length)
// before the image; the stored length counts it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tables/format/bytes.h"

namespace goodsfix::format {

inline constexpr std::size_t kMbUnit = 4096;
inline constexpr std::uint8_t kMbHeaderBlock = 0;
inline constexpr std::uint8_t kMbSingleBlock = 2;
inline constexpr std::uint8_t kMbSuballocatedBlock = 3;
inline constexpr std::uint8_t kMbFreeBlock = 4;
inline constexpr std::uint8_t kMbSingleIndex = 0xFF;
inline constexpr std::size_t kMbSingleDataOffset = 9;
inline constexpr std::size_t kMbSlotTable = 12;
inline constexpr std::size_t kMbSlotSize = 5;
inline constexpr std::size_t kMbSlots = 64;
inline constexpr std::size_t kGraphicPrefixSize = 8;

struct MbBlockHead {
  std::uint8_t type = 0;
  std::uint16_t units = 0;  // length in 4096-byte units
};

struct MbSingleHead {
  std::uint32_t length = 0;
  std::uint16_t modification = 0;
};

struct MbSlot {
  std::uint8_t offset = 0;  // in 16-byte units from the block's start
  std::uint8_t chunks = 0;
  std::uint16_t modification = 0;
  std::uint8_t lastChunkBytes = 0;
  std::uint32_t length() const {
    return chunks == 0 ? 0u : (chunks - 1u) * 16u + lastChunkBytes;
  }
};

inline MbBlockHead DecodeMbBlockHead(Bytes block) {
  return {DecodeU8(block, 0), DecodeLe16(block, 1)};
}

inline MbSingleHead DecodeMbSingleHead(Bytes block) {
  return {DecodeLe32(block, 3), DecodeLe16(block, 7)};
}

// slots: the 320 bytes of the slot table.
inline MbSlot DecodeMbSlot(Bytes slots, std::size_t index) {
  const std::size_t at = index * kMbSlotSize;
  return {DecodeU8(slots, at), DecodeU8(slots, at + 1), DecodeLe16(slots, at + 2),
          DecodeU8(slots, at + 4)};
}

}  // namespace goodsfix::format
