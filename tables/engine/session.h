// The engine's one session and its temporary database.
//
// The session starts on the first statement, not at program start: starting
// creates the temporary database, a private folder for the engine's
// temporary files, and removes the folders that sessions of programs that
// died left behind. It stays until ShutdownEngine() (declared in query.h),
// which removes the folder; the program calls it at exit, and a static guard
// does so too if the program forgets. A failed start leaves nothing behind,
// so the next statement tries again.
#pragma once

#include <cstdint>
#include <string>

namespace goodsfix::engine {

// Starts the engine unless it runs; returns the temporary database's
// folder. Throws EngineStartError.
std::string EnsureEngineStarted();

// The temporary database's folder; empty while the engine is not started.
std::string TemporaryDatabaseDir();

// Test seam: while status is not 0, every start fails with it, as when the
// engine is missing. 0 lets starts succeed again.
void SetEngineStartFailureForTesting(std::uint16_t status);

}  // namespace goodsfix::engine
