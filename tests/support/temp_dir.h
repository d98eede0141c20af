// A private temporary folder for one test, removed with everything in it.
#pragma once

#include <string>

namespace goodsfix::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path(), the system's folder separator, name
  std::string file(const std::string& name) const;
  // Copies a file into the folder under name; returns the new path.
  std::string copy(const std::string& from, const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace goodsfix::testing
