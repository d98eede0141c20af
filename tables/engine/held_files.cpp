#include "tables/engine/held_files.h"

#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace goodsfix::engine {

namespace {

// A run is one thread (the program's operations all run on its one user
// interface thread), so another thread never sees this run's files as its
// own.
struct HeldFiles {
  std::mutex mutex;
  std::map<std::thread::id, std::vector<platform::File>> byRun;
};

HeldFiles& Held() {
  static HeldFiles held;
  return held;
}

// The held file that path names now, in the calling run's files.
template <typename Found>
auto WithHeld(const std::string& path, Found found) {
  const auto id = platform::PathFileId(path);
  HeldFiles& held = Held();
  std::lock_guard<std::mutex> lock(held.mutex);
  std::vector<platform::File>& files = held.byRun[std::this_thread::get_id()];
  auto it = files.end();
  if (id) {
    for (it = files.begin(); it != files.end() && it->id() != *id; ++it) {
    }
  }
  auto result = found(files, it);
  if (files.empty()) held.byRun.erase(std::this_thread::get_id());
  return result;
}

}  // namespace

void HoldFile(platform::File file) {
  HeldFiles& held = Held();
  std::lock_guard<std::mutex> lock(held.mutex);
  held.byRun[std::this_thread::get_id()].push_back(std::move(file));
}

bool SessionHolds(const std::string& path) {
  return WithHeld(path, [](std::vector<platform::File>& files, auto it) { return it != files.end(); });
}

std::optional<platform::File> ReleaseHeldFile(const std::string& path) {
  return WithHeld(path, [](std::vector<platform::File>& files, auto it) {
    std::optional<platform::File> file;
    if (it == files.end()) return file;
    file = std::move(*it);
    files.erase(it);
    return file;
  });
}

}  // namespace goodsfix::engine
