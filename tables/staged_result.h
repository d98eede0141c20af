// The result of a repair while it is built: the intact table copied to the
// staging name (repair_names.h), emptied and filled there through the
// engine, and given the result's name only when it is complete and flushed,
// so that the result path never holds a table that looks finished but is
// not. The staged files are created new and held locked by this run's
// session from their creation (the engine's statements replace them as the
// session's own) until they are put in place, or removed when the repair
// fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace goodsfix {

class StagedResult {
 public:
  // staging: the staged table's path; its blob file is beside it.
  explicit StagedResult(std::string staging);
  // Removes the staged files unless they were put in place.
  ~StagedResult();
  StagedResult(const StagedResult&) = delete;
  StagedResult& operator=(const StagedResult&) = delete;

  const std::string& path() const { return staging_; }

  // Step 7: copies the intact table, and its blob file when blobs is set
  // and it has one. Throws goodsfix::Error "ОШИБКА копирования файла ...",
  // naming intact when it could not be read and result when the copy could
  // not be written.
  void copyIntact(const std::string& intact, bool blobs, const std::string& result);

  // Step 7 without an intact table: an empty table of header's bytes, and
  // when blobs is set a blob file of a fresh header block alone. Throws
  // goodsfix::Error "ОШИБКА создания файла ...", naming result.
  void createEmpty(const std::vector<std::uint8_t>& header, bool blobs, const std::string& result);

  // Flushes the staged files, renames the blob file to blob (when there is
  // one) and then the table to table, neither replacing anything, and
  // flushes the folder. Throws goodsfix::Error "ОШИБКА записи файла ... на
  // диск", naming result; nothing is left at either name then.
  void place(const std::string& table, const std::string& blob, const std::string& result);

 private:
  std::string staging_;
  std::string stagingBlob_;
  bool placed_ = false;
};

}  // namespace goodsfix
