// How failures of the write side reach the caller: as the engine's errors,
// each with the table it concerns as context ("Table: <path>").
#pragma once

#include <string>

#include "platform/files.h"
#include "tables/engine/engine_error.h"

namespace goodsfix::engine {

// The table could not be opened for writing.
EngineError OpenForWriteError(const platform::SystemError& error, const std::string& table);
// A read, write, create, rename or sync of the table's files failed.
EngineError WriteError(const platform::SystemError& error, const std::string& table);

}  // namespace goodsfix::engine
