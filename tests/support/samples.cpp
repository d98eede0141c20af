#include "tests/support/samples.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace goodsfix::testing {

std::string SamplesDir() {
  const char* env = std::getenv("GOODSFIX_SAMPLES");
  if (env && *env) return fs::is_directory(env) ? std::string(env) : std::string();
  const fs::path fallback = GOODSFIX_DEFAULT_SAMPLES;
  return fs::is_directory(fallback) ? fallback.string() : std::string();
}

std::vector<std::string> SampleTables() {
  std::vector<std::string> tables;
  const std::string root = SamplesDir();
  if (root.empty()) return tables;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    if (ext == ".db") tables.push_back(fs::relative(entry.path(), root).string());
  }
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
