#include "tables/engine/table_writer.h"

#include "tables/engine/engine_error.h"

namespace goodsfix::engine {

void EmptyTable(const std::string& path) {
  throw EngineError(code::kNotSupported, {TableContext(path)});
}

AppendReport AppendAll(const std::string& target, const std::string&) {
  throw EngineError(code::kNotSupported, {TableContext(target)});
}

}  // namespace goodsfix::engine
