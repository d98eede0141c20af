/*
 * Keeps one started flag for the whole process behind a mutex, so that starting, shutting down and
 * asking each see a settled state.
 */
#include "tables/engine/session.h"

#include <cstdint>
#include <mutex>

#include "platform/faults.h"
#include "tables/engine/engine_error.h"
#include "tables/engine/query.h"

namespace goodsfix::engine {

namespace {

struct Session {
  std::mutex mutex;
  bool started = false;
};

// The function-local static is built on first use, safely across threads, so no caller depends on
// the order globals are initialised in.
Session& TheSession() {
  static Session session;
  return session;
}

}  // namespace

void EnsureEngineStarted() {
  Session& s = TheSession();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.started) return;
  if (const int status = platform::InjectedFault(kStartEngineStep, ""))
    throw EngineStartError(static_cast<std::uint16_t>(status));
  s.started = true;
}

void ShutdownEngine() noexcept {
  Session& s = TheSession();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.started = false;
}

bool EngineStarted() {
  Session& s = TheSession();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.started;
}

}  // namespace goodsfix::engine
