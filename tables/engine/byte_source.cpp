/*
 * Serves in-memory reads by clamping them: an offset at or past the end yields 0, checked before
 * the offset is narrowed to size_t.
 */
#include "tables/engine/byte_source.h"

#include <algorithm>
#include <cstring>

namespace goodsfix::engine {

std::size_t MemorySource::readAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t n) {
  if (offset >= bytes_.size()) return 0;
  const auto at = static_cast<std::size_t>(offset);
  const std::size_t got = std::min(n, bytes_.size() - at);
  if (got > 0) std::memcpy(buffer, bytes_.data() + at, got);
  return got;
}

}  // namespace goodsfix::engine
