// Bytes a test builds, handed to the engine's readers in memory: no file is
// written to be read back.
#pragma once

#include <string>
#include <utility>

#include "tables/engine/byte_source.h"

namespace goodsfix::testing {

// bytes must outlive the source; name stands for the file in messages.
inline engine::MemorySource InMemory(const std::string& bytes, std::string name = "t.db") {
  return engine::MemorySource(
      format::Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), std::move(name));
}

}  // namespace goodsfix::testing
