/*
 * Keeps a table file as one string in memory and edits it in place, so offsets count from the
 * first byte of the file, header included. Changes that name a range pass through require() before
 * bytes_ is touched, so a refused one leaves the image as it was. Only cut() and append() alter
 * the length. Nothing reaches the disk until write().
 */
#include "tests/support/table_image.h"

#include <fstream>
#include <stdexcept>
#include <utility>

namespace goodsfix::testing {

void PutLe16(std::string& bytes, std::size_t at, std::uint32_t value) {
  bytes.at(at + 1);  // throws when the word does not fit
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>((value >> 8) & 0xFF);
}

void PutLe32(std::string& bytes, std::size_t at, std::uint32_t value) {
  PutLe16(bytes, at, value & 0xFFFF);
  PutLe16(bytes, at + 2, value >> 16);
}

TableImage::TableImage(std::string bytes, std::size_t headerSize, std::size_t blockSize)
    : bytes_(std::move(bytes)), headerSize_(headerSize), blockSize_(blockSize) {}

// Compares length with the room left after offset instead of adding the two, since the sum could
// wrap. In a 100-byte file, offset 98 with length 4 throws (4 > 2), while offset 100 with length 0
// passes.
void TableImage::require(std::size_t offset, std::size_t length, const char* what) const {
  if (offset > bytes_.size() || length > bytes_.size() - offset) {
    throw std::out_of_range(std::string(what) + ": " + std::to_string(length) + " bytes at " +
                            std::to_string(offset) + " of a " + std::to_string(bytes_.size()) +
                            "-byte file");
  }
}

std::size_t TableImage::blockOffset(std::uint32_t number) const {
  if (number == 0) throw std::out_of_range("block numbers start at 1");
  return headerSize_ + (number - 1) * blockSize_;
}

// A trailing piece counts as a block from 6 bytes on. With 4096-byte blocks, a body of 8198 bytes
// gives 3 and one of 8197 gives 2.
std::uint32_t TableImage::blockCount() const {
  if (bytes_.size() <= headerSize_) return 0;
  const std::size_t body = bytes_.size() - headerSize_;
  return static_cast<std::uint32_t>(body / blockSize_ + (body % blockSize_ >= 6 ? 1 : 0));
}

TableImage& TableImage::setByte(std::size_t offset, std::uint8_t value) {
  require(offset, 1, "setByte");
  bytes_[offset] = static_cast<char>(value);
  return *this;
}

TableImage& TableImage::setLe16(std::size_t offset, std::uint16_t value) {
  require(offset, 2, "setLe16");
  PutLe16(bytes_, offset, value);
  return *this;
}

TableImage& TableImage::setLe32(std::size_t offset, std::uint32_t value) {
  // All four bytes are checked up front, because PutLe32 writes the low half before it reaches the
  // high one.
  require(offset, 4, "setLe32");
  PutLe32(bytes_, offset, value);
  return *this;
}

TableImage& TableImage::patch(std::size_t offset, const std::string& bytes) {
  require(offset, bytes.size(), "patch");
  bytes_.replace(offset, bytes.size(), bytes);
  return *this;
}

TableImage& TableImage::fill(std::size_t offset, std::size_t length, std::uint8_t value) {
  require(offset, length, "fill");
  bytes_.replace(offset, length, length, static_cast<char>(value));
  return *this;
}

// Needs the whole block inside the file, so a partial last one throws even though blockCount()
// counts it.
TableImage& TableImage::zeroBlock(std::uint32_t number) { return zero(blockOffset(number), blockSize_); }

TableImage& TableImage::copy(std::size_t from, std::size_t to, std::size_t length) {
  require(from, length, "copy from");
  require(to, length, "copy to");
  // The source is taken out first, so overlapping ranges copy as they stood before the change.
  const std::string piece = bytes_.substr(from, length);
  bytes_.replace(to, length, piece);
  return *this;
}

TableImage& TableImage::swapBlocks(std::uint32_t a, std::uint32_t b) {
  // Both blocks are checked before either is overwritten. Equal numbers leave the image unchanged.
  require(blockOffset(a), blockSize_, "swapBlocks");
  require(blockOffset(b), blockSize_, "swapBlocks");
  const std::string first = bytes_.substr(blockOffset(a), blockSize_);
  copy(blockOffset(b), blockOffset(a), blockSize_);
  return patch(blockOffset(b), first);
}

TableImage& TableImage::cut(std::size_t length) {
  // Refuses to grow the image, which resize() would otherwise do by padding with zeros.
  require(0, length, "cut");
  bytes_.resize(length);
  return *this;
}

TableImage& TableImage::append(const std::string& bytes) {
  bytes_ += bytes;
  return *this;
}

TableImage& TableImage::graft(const std::string& donor, std::size_t size) {
  // substr() would quietly return a shorter piece; patch() checks only the image's own length.
  if (donor.size() < size) throw std::out_of_range("graft: the donor is shorter than the graft");
  return patch(0, donor.substr(0, size));
}

void TableImage::write(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
  // Closing flushes the buffer, so the test below also catches a failure in the last bytes.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace goodsfix::testing
