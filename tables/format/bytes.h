// Byte-order helpers for Paradox files.
//
// Header and block-header fields are little-endian. Field values inside
// records are big-endian with the top bit of the first byte inverted (see
// field_codec.h). Every decoder takes the whole span and an offset and checks
// that the bytes it reads are there; a damaged file may say anything, so a
// read past the end throws FormatError instead of touching memory it must
// not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

namespace goodsfix::format {

using Bytes = std::span<const std::uint8_t>;
using MutableBytes = std::span<std::uint8_t>;

// A structural fault found while decoding bytes: what and where.
class FormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline void RequireRange(Bytes bytes, std::size_t offset, std::size_t width) {
  if (offset > bytes.size() || width > bytes.size() - offset) {
    throw FormatError("read of " + std::to_string(width) + " bytes at offset " +
                      std::to_string(offset) + " past the end (" +
                      std::to_string(bytes.size()) + " bytes)");
  }
}

inline void RequireRange(MutableBytes bytes, std::size_t offset, std::size_t width) {
  RequireRange(Bytes(bytes.data(), bytes.size()), offset, width);
}

inline std::uint8_t DecodeU8(Bytes b, std::size_t off) {
  RequireRange(b, off, 1);
  return b[off];
}

inline std::uint16_t DecodeLe16(Bytes b, std::size_t off) {
  RequireRange(b, off, 2);
  return static_cast<std::uint16_t>(b[off] | (b[off + 1] << 8));
}

inline std::int16_t DecodeLeS16(Bytes b, std::size_t off) {
  return static_cast<std::int16_t>(DecodeLe16(b, off));
}

inline std::uint32_t DecodeLe32(Bytes b, std::size_t off) {
  RequireRange(b, off, 4);
  return static_cast<std::uint32_t>(b[off]) | (static_cast<std::uint32_t>(b[off + 1]) << 8) |
         (static_cast<std::uint32_t>(b[off + 2]) << 16) |
         (static_cast<std::uint32_t>(b[off + 3]) << 24);
}

inline std::uint16_t DecodeBe16(Bytes b, std::size_t off) {
  RequireRange(b, off, 2);
  return static_cast<std::uint16_t>((b[off] << 8) | b[off + 1]);
}

inline std::uint32_t DecodeBe32(Bytes b, std::size_t off) {
  RequireRange(b, off, 4);
  return (static_cast<std::uint32_t>(b[off]) << 24) | (static_cast<std::uint32_t>(b[off + 1]) << 16) |
         (static_cast<std::uint32_t>(b[off + 2]) << 8) | static_cast<std::uint32_t>(b[off + 3]);
}

inline std::uint64_t DecodeBe64(Bytes b, std::size_t off) {
  RequireRange(b, off, 8);
  return (static_cast<std::uint64_t>(DecodeBe32(b, off)) << 32) | DecodeBe32(b, off + 4);
}

inline void EncodeU8(MutableBytes b, std::size_t off, std::uint8_t v) {
  RequireRange(b, off, 1);
  b[off] = v;
}

inline void EncodeLe16(MutableBytes b, std::size_t off, std::uint16_t v) {
  RequireRange(b, off, 2);
  b[off] = static_cast<std::uint8_t>(v);
  b[off + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void EncodeLe32(MutableBytes b, std::size_t off, std::uint32_t v) {
  RequireRange(b, off, 4);
  for (int i = 0; i < 4; ++i) b[off + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

inline void EncodeBe16(MutableBytes b, std::size_t off, std::uint16_t v) {
  RequireRange(b, off, 2);
  b[off] = static_cast<std::uint8_t>(v >> 8);
  b[off + 1] = static_cast<std::uint8_t>(v);
}

inline void EncodeBe32(MutableBytes b, std::size_t off, std::uint32_t v) {
  RequireRange(b, off, 4);
  for (int i = 0; i < 4; ++i) b[off + i] = static_cast<std::uint8_t>(v >> (8 * (3 - i)));
}

inline void EncodeBe64(MutableBytes b, std::size_t off, std::uint64_t v) {
  RequireRange(b, off, 8);
  for (int i = 0; i < 8; ++i) b[off + i] = static_cast<std::uint8_t>(v >> (8 * (7 - i)));
}

}  // namespace goodsfix::format
