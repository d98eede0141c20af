// A table file's bytes with the layout of its blocks, to damage byte by
// byte: every change names an offset or a block and fails (std::out_of_range)
// rather than silently damage something else than meant.
//
//   TableImage image = fixture.image();
//   image.setByte(0x05, 0).zero(image.blockOffset(2) + 6, 512).swapBlocks(1, 3);
//   image.write(path);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace goodsfix::testing {

// Little-endian words into any byte string (a record, a .MB, a header).
void PutLe16(std::string& bytes, std::size_t at, std::uint32_t value);
void PutLe32(std::string& bytes, std::size_t at, std::uint32_t value);

class TableImage {
 public:
  TableImage(std::string bytes, std::size_t headerSize, std::size_t blockSize);

  const std::string& bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }
  std::size_t headerSize() const { return headerSize_; }
  std::size_t blockSize() const { return blockSize_; }
  // Where block number (1-based) starts; it need not be inside the file.
  std::size_t blockOffset(std::uint32_t number) const;
  // Whole blocks and a trailing partial one, as the reader counts them.
  std::uint32_t blockCount() const;

  TableImage& setByte(std::size_t offset, std::uint8_t value);
  TableImage& setLe16(std::size_t offset, std::uint16_t value);
  TableImage& setLe32(std::size_t offset, std::uint32_t value);
  // Overwrites bytes.size() bytes at offset.
  TableImage& patch(std::size_t offset, const std::string& bytes);
  TableImage& fill(std::size_t offset, std::size_t length, std::uint8_t value);
  TableImage& zero(std::size_t offset, std::size_t length) { return fill(offset, length, 0); }
  TableImage& zeroBlock(std::uint32_t number);
  // Copies length bytes from one offset to another (a block header copied
  // from another block: copy(blockOffset(a), blockOffset(b), 6)).
  TableImage& copy(std::size_t from, std::size_t to, std::size_t length);
  TableImage& swapBlocks(std::uint32_t a, std::uint32_t b);
  // Keeps the first length bytes.
  TableImage& cut(std::size_t length);
  TableImage& append(const std::string& bytes);
  // The first size bytes of donor in place of the image's own.
  TableImage& graft(const std::string& donor, std::size_t size);

  void write(const std::string& path) const;

 private:
  void require(std::size_t offset, std::size_t length, const char* what) const;

  std::string bytes_;
  std::size_t headerSize_;
  std::size_t blockSize_;
};

}  // namespace goodsfix::testing
