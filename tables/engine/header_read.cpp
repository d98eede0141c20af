#include "tables/engine/header_read.h"

#include <algorithm>
#include <vector>

namespace goodsfix::engine {

namespace fmt = goodsfix::format;

format::HeaderVerdict ReadTableHeader(platform::File& file, std::uint64_t length) {
  const std::size_t fixed = fmt::kFixedHeaderSize + fmt::kExtensionSize;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(length, fixed)));
  bytes.resize(file.readAt(0, bytes.data(), bytes.size()));
  if (bytes.size() >= fmt::kFixedHeaderSize) {
    const std::size_t headerSize = fmt::DecodeLe16(bytes, fmt::at::kHeaderSize);
    if (headerSize > bytes.size()) {
      bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(length, headerSize)));
      bytes.resize(file.readAt(0, bytes.data(), bytes.size()));
    }
  }
  return fmt::JudgeTableHeader(bytes);
}

}  // namespace goodsfix::engine
