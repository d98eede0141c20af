/*
 * Locates the sample tables, lists them, and reads and writes whole files. SamplesDir() accepts a
 * folder only when HoldsTables() finds a table in it, and SampleTables() then walks that folder in
 * full. The answer of HoldsTables() is kept for the life of the process, so tables added later do
 * not change it.
 */
#include "tests/support/samples.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#include "platform/win32/windows_api.h"
#endif

namespace fs = std::filesystem;

namespace goodsfix::testing {

namespace {

#ifdef _WIN32
std::optional<std::string> AnsiName(const fs::path& path) {
  const std::wstring wide = path.generic_wstring();
  // WideCharToMultiByte treats a length of 0 as an error, so the empty name is answered here.
  if (wide.empty()) return std::string();
  BOOL lossy = FALSE;
  // The first call only measures and tells through lossy whether a character had no equivalent;
  // the flag WC_NO_BEST_FIT_CHARS keeps look-alikes from being accepted.
  const int size = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                                         static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                         &lossy);
  if (size <= 0 || lossy) return std::nullopt;
  std::string ansi(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), static_cast<int>(wide.size()),
                        ansi.data(), size, nullptr, nullptr);
  return ansi;
}
#endif

bool IsTable(const fs::directory_entry& entry) {
  if (!entry.is_regular_file()) return false;
  std::string ext = entry.path().extension().string();
  // Takes unsigned char because tolower is undefined for negative values, which bytes above 127
  // may be as plain char.
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext == ".db";
}

// True when a table lies somewhere below dir. Asked once per folder.
bool HoldsTables(const std::string& dir) {
  static std::mutex mutex;
  static std::map<std::string, bool> known;
  // Held during the walk too, so a second caller waits for the answer instead of walking the
  // folder again.
  std::lock_guard<std::mutex> lock(mutex);
  const auto found = known.find(dir);
  if (found != known.end()) return found->second;
  bool holds = false;
  std::error_code error;
  // Stops at the first table. An error ends the walk without throwing, and the folder then counts
  // as holding none.
  for (fs::recursive_directory_iterator it(dir, error), end; !holds && !error && it != end;
       it.increment(error)) {
    holds = IsTable(*it);
  }
  return known[dir] = holds;
}

}  // namespace

std::string SamplesDir() {
  const char* env = std::getenv("GOODSFIX_SAMPLES");
  // A variable set to an empty string counts as not set.
  const std::string dir = env && *env ? std::string(env) : fs::path(GOODSFIX_DEFAULT_SAMPLES).string();
  return fs::is_directory(dir) && HoldsTables(dir) ? dir : std::string();
}

std::vector<std::string> SampleTables(int* leftOut) {
  std::vector<std::string> tables;
  if (leftOut) *leftOut = 0;
  const std::string root = SamplesDir();
  if (root.empty()) return tables;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!IsTable(entry)) continue;
#ifdef _WIN32
    // Paths are ANSI strings here: a name the code page cannot spell cannot
    // be opened by the program either.
    const std::optional<std::string> name = AnsiName(fs::relative(entry.path(), root));
    if (name) {
      tables.push_back(*name);
    } else if (leftOut) {
      ++*leftOut;
    }
#else
    tables.push_back(fs::relative(entry.path(), root).string());
#endif
  }
  // Directory order is unspecified; sorting gives each run the same order.
  std::sort(tables.begin(), tables.end());
  return tables;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

}  // namespace goodsfix::testing
