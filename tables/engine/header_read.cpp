/*
 * Reads the leading bytes of a table file and passes them to the format code, to be judged by
 * ReadTableHeader or merely decoded by ReadFixedPart.
 */
#include "tables/engine/header_read.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace goodsfix::engine {

namespace fmt = goodsfix::format;

format::HeaderVerdict ReadTableHeader(ByteSource& table, std::uint64_t length) {
  const std::size_t fixed = fmt::kFixedHeaderSize + fmt::kExtensionSize;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(length, fixed)));
  // Shrinks to what was read, so a short read leaves no zero padding to pass for header bytes.
  bytes.resize(table.readAt(0, bytes.data(), bytes.size()));
  if (bytes.size() >= fmt::kFixedHeaderSize) {
    const std::size_t headerSize = fmt::DecodeLe16(bytes, fmt::at::kHeaderSize);
    // The full size is known only now; the second read starts again at 0 and replaces the first.
    if (headerSize > bytes.size()) {
      bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(length, headerSize)));
      bytes.resize(table.readAt(0, bytes.data(), bytes.size()));
    }
  }
  return fmt::JudgeTableHeader(bytes);
}

std::optional<format::TableHeader> ReadFixedPart(const std::string& path) {
  std::vector<std::uint8_t> bytes(fmt::kFixedHeaderSize + fmt::kExtensionSize);
  try {
    platform::File file = platform::File::Open(path, platform::OpenMode::kRead);
    bytes.resize(file.readAt(0, bytes.data(), bytes.size()));
    return fmt::DecodeFixedHeader(bytes);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace goodsfix::engine
