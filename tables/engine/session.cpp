// The session's temporary database is a folder "goodsfix-engine-*" in the
// system's temporary folder with one file, "owner", that the session holds
// locked while it runs. A process that dies cannot remove its folder; the
// next session to start finds the folder's owner file free and removes the
// folder. Folders whose owner is still held, or that have no owner file,
// are left alone.
#include "tables/engine/session.h"

#include <mutex>

#include "platform/files.h"
#include "tables/engine/engine_error.h"
#include "tables/engine/query.h"

namespace goodsfix::engine {

namespace {

const char kFolderPrefix[] = "goodsfix-engine-";
const char kOwnerFile[] = "/owner";

struct Session {
  std::mutex mutex;
  std::string tempDir;              // empty: not started
  platform::File owner;             // the held owner file in tempDir
  std::uint16_t failStartWith = 0;  // test seam

  void stop() noexcept {
    if (tempDir.empty()) return;
    owner.remove();
    platform::RemoveTree(tempDir);
    tempDir.clear();
  }
  ~Session() { stop(); }
};

Session& TheSession() {
  static Session session;
  return session;
}

// Removes the folders of sessions that ended without removing them.
void RemoveAbandonedFolders() noexcept {
  try {
    const std::string base = platform::TemporaryFolder();
    for (const std::string& name : platform::FolderEntries(base, kFolderPrefix)) {
      const std::string folder = base + "/" + name;
      try {
        platform::File owner = platform::File::Open(folder + kOwnerFile, platform::OpenMode::kRead,
                                                    platform::Sharing::kExclusive);
        owner.close();
        platform::RemoveTree(folder);
      } catch (const platform::SystemError&) {
        // Its session still runs, or it is no folder of ours.
      }
    }
  } catch (const platform::SystemError&) {
    // No temporary folder to look in: nothing to clear.
  }
}

void Start(Session& s) {
  RemoveAbandonedFolders();
  std::string folder = platform::MakeTempDirectory(kFolderPrefix);
  try {
    s.owner = platform::File::Open(folder + kOwnerFile, platform::OpenMode::kCreateNew,
                                   platform::Sharing::kExclusive);
  } catch (const platform::SystemError&) {
    platform::RemoveTree(folder);
    throw;
  }
  s.tempDir = std::move(folder);
}

}  // namespace

std::string EnsureEngineStarted() {
  Session& s = TheSession();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (!s.tempDir.empty()) return s.tempDir;
  if (s.failStartWith != 0) throw EngineStartError(s.failStartWith);
  try {
    Start(s);
  } catch (const platform::SystemError&) {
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
  s.stop();
}

bool EngineStarted() {
  Session& s = TheSession();
  std::lock_guard<std::mutex> lock(s.mutex);
  return !s.tempDir.empty();
}

}  // namespace goodsfix::engine
