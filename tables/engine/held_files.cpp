#include "tables/engine/held_files.h"

#include <vector>

namespace goodsfix::engine {

namespace {

// A run is one thread (the program's operations all run on its one user
// interface thread), so another thread never sees this run's files as its
// own.
thread_local std::vector<platform::File> g_held;

}  // namespace

void HoldFile(platform::File file) { g_held.push_back(std::move(file)); }

bool SessionHolds(const std::string& path) {
  const auto id = platform::PathFileId(path);
  if (!id) return false;
  for (const platform::File& file : g_held) {
    if (file.id() == *id) return true;
  }
  return false;
}

std::optional<platform::File> ReleaseHeldFile(const std::string& path) {
  const auto id = platform::PathFileId(path);
  if (!id) return std::nullopt;
  for (auto it = g_held.begin(); it != g_held.end(); ++it) {
    if (it->id() == *id) {
      platform::File file = std::move(*it);
      g_held.erase(it);
      return file;
    }
  }
  return std::nullopt;
}

}  // namespace goodsfix::engine
