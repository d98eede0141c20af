// Where the engine's readers get a file's bytes: a read at an offset, and
// the size. The table reader, its .MB reader and the graft check read a
// file through FileSource; tests and fuzzers give them bytes in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files.h"
#include "tables/format/bytes.h"

namespace goodsfix::engine {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // What the bytes are called in messages: the file's path.
  virtual const std::string& name() const = 0;
  virtual std::uint64_t size() const = 0;
  // Reads up to n bytes at offset into buffer; fewer only at the end.
  // Throws platform::SystemError when the system fails the read.
  virtual std::size_t readAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t n) = 0;
};

// An open file: each read and each size() is one request to the system, as
// the caller makes it.
class FileSource final : public ByteSource {
 public:
  // Takes the file over.
  explicit FileSource(platform::File file) : owned_(std::move(file)), file_(&owned_) {}
  // Reads a file that stays the caller's and must outlive this source.
  explicit FileSource(platform::File* file) : file_(file) {}
  FileSource(const FileSource&) = delete;
  FileSource& operator=(const FileSource&) = delete;

  const std::string& name() const override { return file_->path(); }
  std::uint64_t size() const override { return file_->size(); }
  std::size_t readAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t n) override {
    return file_->readAt(offset, buffer, n);
  }

 private:
  platform::File owned_;
  platform::File* file_;
};

// Bytes in memory, which must outlive the source. Never fails a read.
class MemorySource final : public ByteSource {
 public:
  MemorySource(format::Bytes bytes, std::string name) : bytes_(bytes), name_(std::move(name)) {}

  const std::string& name() const override { return name_; }
  std::uint64_t size() const override { return bytes_.size(); }
  std::size_t readAt(std::uint64_t offset, std::uint8_t* buffer, std::size_t n) override;

 private:
  format::Bytes bytes_;
  std::string name_;
};

}  // namespace goodsfix::engine
