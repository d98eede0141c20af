// Placeholder until the engine's session and statements land.
#include "tables/engine/query.h"

#include "tables/engine/engine_error.h"

namespace goodsfix::engine {

struct Query::Cursor {};

Query::Query() = default;
Query::~Query() = default;
void Query::setSql(const std::string& text) {
  close();
  sql_ = text;
}
void Query::execSql() { throw EngineError(code::kNotSupported); }
void Query::open() { throw EngineError(code::kNotSupported); }
void Query::close() { cursor_.reset(); }
bool Query::active() const { return cursor_ != nullptr; }
void ShutdownEngine() noexcept {}
bool EngineStarted() { return false; }

}  // namespace goodsfix::engine
