#include "tables/engine/session.h"

#include <mutex>

#include "tables/engine/engine_error.h"
#include "tables/engine/query.h"

namespace goodsfix::engine {

namespace {

struct Session {
  std::mutex mutex;
  bool started = false;
  std::uint16_t failStartWith = 0;  // test seam
};

Session& TheSession() {
  static Session session;
  return session;
}

}  // namespace

void EnsureEngineStarted() {
  Session& s = TheSession();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.started) return;
  if (s.failStartWith != 0) throw EngineStartError(s.failStartWith);
  s.started = true;
}

void SetEngineStartFailureForTesting(std::uint16_t status) {
  Session& s = TheSession();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.failStartWith = status;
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
