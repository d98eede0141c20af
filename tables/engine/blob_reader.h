// Reads blob values from the .MB file beside a table.
//
// Never throws for a damaged or missing .MB: a value that cannot be read is
// reported as unreadable with the reason, and the caller goes on. Memory:
// one value at a time, never more than the .MB file holds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tables/engine/byte_source.h"
#include "tables/format/field_codec.h"
#include "tables/format/field_type.h"

namespace goodsfix::engine {

struct BlobValue {
  enum class Status {
    kEmpty,       // no value
    kRead,        // data holds the value
    kUnreadable,  // problem says why; data is empty
  };
  Status status = Status::kEmpty;
  std::vector<std::uint8_t> data;
  std::uint32_t storedLength = 0;  // the length the record gives
  std::string problem;
};

class BlobReader {
 public:
  // tablePath: the .DB; the .MB is looked for beside it, lazily.
  explicit BlobReader(std::string tablePath);
  // Reads the .MB from blobFile, the caller's, which must outlive the
  // reader; null: the table has none.
  explicit BlobReader(ByteSource* blobFile);
  BlobReader(const BlobReader&) = delete;
  BlobReader& operator=(const BlobReader&) = delete;

  // Reads the value a blob field's bytes describe.
  BlobValue read(format::Bytes field, format::FieldType type);

 private:
  bool openBlobFile();
  BlobValue readSingle(const format::BlobDescriptor& d, BlobValue value);
  BlobValue readSuballocated(const format::BlobDescriptor& d, BlobValue value);
  bool readAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t n);

  std::string tablePath_;
  bool tried_ = false;
  std::string openProblem_;
  std::unique_ptr<ByteSource> file_;  // the .MB opened by path
  ByteSource* source_ = nullptr;      // where values are read from, once open
  std::uint64_t size_ = 0;
};

}  // namespace goodsfix::engine
