// A growable buffer for writers of many small texts (the dump formats):
// room is made once per value and the bytes are written straight into it,
// without std::string's upkeep per character (the terminating NUL, the
// capacity check of every push). Grows by doubling; never shrinks its
// storage, so a buffer kept across records allocates nothing once warm.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace goodsfix::cli {

class TextBuffer {
 public:
  TextBuffer() = default;
  explicit TextBuffer(std::size_t capacity) { grow(capacity); }

  // At least n writable bytes after the end; write there, then commit()
  // the end of what was written.
  char* room(std::size_t n) {
    if (capacity_ - size_ < n) grow(n);
    return data_.get() + size_;
  }
  void commit(char* end) { size_ = static_cast<std::size_t>(end - data_.get()); }

  void append(const char* bytes, std::size_t n) {
    if (n == 0) return;
    std::memcpy(room(n), bytes, n);
    size_ += n;
  }
  void append(std::string_view text) { append(text.data(), text.size()); }
  TextBuffer& operator+=(std::string_view text) {
    append(text);
    return *this;
  }
  TextBuffer& operator+=(char c) {
    *room(1) = c;
    ++size_;
    return *this;
  }
  // Replaces length bytes at at with text (for the rare edit of what is
  // already written).
  void replace(std::size_t at, std::size_t length, std::string_view text);

  const char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string_view view(std::size_t from = 0) const {
    return from < size_ ? std::string_view(data_.get() + from, size_ - from) : std::string_view();
  }
  std::string str() const { return std::string(view()); }
  // Forgets everything from size on (size not beyond the current size).
  void truncate(std::size_t size) { size_ = size < size_ ? size : size_; }
  void clear() { size_ = 0; }

 private:
  void grow(std::size_t more);

  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace goodsfix::cli
