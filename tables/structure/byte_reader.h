// The bytes the inference reads: ranges of one file (a damaged table or a
// companion beside it), never more than asked for and never past the end.
// Tests give bytes in memory instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace goodsfix::structure {

class ByteReader {
 public:
  virtual ~ByteReader() = default;
  virtual std::uint64_t size() const = 0;
  // Up to n bytes at offset: fewer at the end of the file, none past it.
  virtual std::vector<std::uint8_t> read(std::uint64_t offset, std::size_t n) = 0;
  // Of the n bytes at offset, those read so far that the disk would not
  // give (zero bytes in what read returned).
  virtual std::uint64_t unreadIn(std::uint64_t /*offset*/, std::uint64_t /*n*/) const { return 0; }
};

// The file at path, opened for reading and shared with others. Throws
// platform::SystemError when it cannot be opened. A range whose read fails
// is read again a 512-byte sector at a time; the sectors that still fail
// read as zero bytes and are counted by unreadIn.
std::unique_ptr<ByteReader> OpenFileReader(const std::string& path);
// The file at path when it exists and is a regular file; nothing otherwise
// (a companion that is not there). Throws platform::SystemError when it is
// there and cannot be opened or read.
std::unique_ptr<ByteReader> OpenCompanionReader(const std::string& path);
std::unique_ptr<ByteReader> MemoryReader(std::vector<std::uint8_t> bytes);

}  // namespace goodsfix::structure
