#include "tables/engine/session.h"

#include <mutex>

#include "platform/files.h"
#include "tables/engine/engine_error.h"
#include "tables/engine/query.h"

namespace goodsfix::engine {

namespace {

struct Session {
  std::mutex mutex;
  std::string tempDir;              // empty: not started
  std::uint16_t failStartWith = 0;  // test seam

  ~Session() {
    if (!tempDir.empty()) platform::RemoveTree(tempDir);
  }
};

Session& TheSession() {
  static Session session;
  return session;
}

}  // namespace

std::string EnsureEngineStarted() {
  Session& s = TheSession();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.tempDir.empty()) return s.tempDir;
  if (s.failStartWith != 0) throw EngineStartError(s.failStartWith);
  try {
    s.tempDir = platform::MakeTempDirectory("goodsfix-engine-");
  } catch (const platform::SystemError&) {
    s.tempDir.clear();
    throw EngineStartError(code::kTempFileError);
  }
  return s.tempDir;
}

std::string TemporaryDatabaseDir() {
  Session& s = TheSession();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.tempDir;
}

void SetEngineStartFailureForTesting(std::uint16_t status) {
  Session& s = TheSession();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.failStartWith = status;
}

void ShutdownEngine() noexcept {
  Session& s = TheSession();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.tempDir.empty()) return;
  platform::RemoveTree(s.tempDir);
  s.tempDir.clear();
}

bool EngineStarted() {
  Session& s = TheSession();
  std::lock_guard<std::mutex> lock(s.mutex);
  return !s.tempDir.empty();
}

}  // namespace goodsfix::engine
