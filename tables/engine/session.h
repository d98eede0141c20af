// The engine's one session and its temporary database.
//
// The session starts on the first statement, not at program start, and
// stays until ShutdownEngine() (declared in query.h); the program calls it at
// exit. The temporary database is the unnamed one that addresses tables by
// their file paths: it keeps nothing on disk, and a statement's new files are
// built beside the table they replace (replacement_file.h). A failed start
// leaves nothing behind, so the next statement tries again.
#pragma once

#include <string_view>

namespace goodsfix::engine {

// The engine's start, for the fault seam (platform/faults.h; the path is
// empty): a fault there is the status the start fails with, as when the
// engine is missing.
inline constexpr std::string_view kStartEngineStep = "start engine";

// Starts the engine unless it runs. Throws EngineStartError.
void EnsureEngineStarted();

}  // namespace goodsfix::engine
