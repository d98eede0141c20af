#include "tables/engine_shutdown.h"

#include "tables/engine/query.h"

namespace goodsfix {

void ShutdownEngine() noexcept { engine::ShutdownEngine(); }

}  // namespace goodsfix
