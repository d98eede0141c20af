// The engine's one session and its temporary database.
//
// The session starts on the first statement, not at program start, and
// stays until ShutdownEngine() (declared in query.h); the program calls it at
// exit. The temporary database is the unnamed one that addresses tables by
// their file paths: it keeps nothing on disk, and a statement's new files are
// built beside the table they replace (replacement_file.h). A failed start
// leaves nothing behind, so the next statement tries again.
#pragma once

#include <cstdint>

namespace goodsfix::engine {

// Starts the engine unless it runs. Throws EngineStartError.
void EnsureEngineStarted();

// Test seam: while status is not 0, every start fails with it, as when the
// engine is missing. 0 lets starts succeed again.
void SetEngineStartFailureForTesting(std::uint16_t status);

}  // namespace goodsfix::engine
