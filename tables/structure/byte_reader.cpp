/*
 * Serves byte ranges from a file or a memory buffer through the one ByteReader interface, so the
 * callers need not know which they have. Both readers cut a range at the end of the data and
 * return an empty vector past it. The two file openers share FileReader and differ in its flag,
 * which decides whether a failed read is retried by sectors or left to throw.
 */
#include "tables/structure/byte_reader.h"

#include <algorithm>

#include "platform/files.h"
#include "tables/sector_read.h"

namespace goodsfix::structure {

namespace {

// sectorBySector: a failed read is read again a sector at a time (the
// damaged table); else it throws (a companion: zeros there would be taken
// for what the companion says).
class FileReader : public ByteReader {
 public:
  FileReader(const std::string& path, bool sectorBySector)
      : file_(platform::File::Open(path, platform::OpenMode::kRead)), size_(file_.size()),
        sectorBySector_(sectorBySector) {}
  std::uint64_t size() const override { return size_; }
  std::vector<std::uint8_t> read(std::uint64_t offset, std::size_t n) override {
    // Must come before the subtraction below: with offset past size_, the unsigned difference
    // would wrap to a huge count.
    if (offset >= size_) return {};
    // With 1000 bytes in the file, offset 900 and n 256, this allocates 100.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset)));
    if (sectorBySector_)
      bytes.resize(ReadSectorBySector(file_, offset, bytes.data(), bytes.size(), unread_));
    else
      bytes.resize(file_.readAt(offset, bytes.data(), bytes.size()));
    return bytes;
  }
  std::uint64_t unreadIn(std::uint64_t offset, std::uint64_t n) const override {
    return UnreadBytesIn(unread_, offset, n);
  }

 private:
  platform::File file_;
  // Taken once at opening, so bytes appended later are not served.
  std::uint64_t size_;
  bool sectorBySector_;
  // Handed to each sector-wise read and consulted by unreadIn; no read adds to it when
  // sectorBySector_ is false.
  std::vector<UnreadRun> unread_;
};

class BufferReader : public ByteReader {
 public:
  explicit BufferReader(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::uint64_t size() const override { return bytes_.size(); }
  std::vector<std::uint8_t> read(std::uint64_t offset, std::size_t n) override {
    if (offset >= bytes_.size()) return {};
    const auto at = static_cast<std::size_t>(offset);
    const std::size_t count = std::min(n, bytes_.size() - at);
    return {bytes_.begin() + static_cast<std::ptrdiff_t>(at),
            bytes_.begin() + static_cast<std::ptrdiff_t>(at + count)};
  }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

std::unique_ptr<ByteReader> OpenFileReader(const std::string& path) {
  return std::make_unique<FileReader>(path, true);
}

std::unique_ptr<ByteReader> OpenCompanionReader(const std::string& path) {
  if (!platform::IsRegularFile(path)) return nullptr;
  return std::make_unique<FileReader>(path, false);
}

std::unique_ptr<ByteReader> MemoryReader(std::vector<std::uint8_t> bytes) {
  return std::make_unique<BufferReader>(std::move(bytes));
}

}  // namespace goodsfix::structure
