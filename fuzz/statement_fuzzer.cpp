// Parses arbitrary text as a statement: it is accepted as one of the three
// shapes or refused with the engine's error, nothing else.
#include <cstddef>
#include <cstdint>
#include <string>

#include "tables/engine/engine_error.h"
#include "tables/engine/statement.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  try {
    const auto statement = goodsfix::engine::ParseStatement(text);
    if (statement.target.empty()) __builtin_trap();
  } catch (const goodsfix::engine::DatabaseError&) {
  }
  return 0;
}
