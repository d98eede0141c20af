/*
 * Holds the buffer's two operations that copy bytes already written: growth and replacement.
 */
#include "cli/text_buffer.h"

#include <algorithm>

namespace goodsfix::cli {

void TextBuffer::grow(std::size_t more) {
  const std::size_t capacity = std::max({size_ + more, 2 * capacity_, std::size_t{256}});
  auto data = std::make_unique<char[]>(capacity);
  if (size_ > 0) std::memcpy(data.get(), data_.get(), size_);
  data_ = std::move(data);
  capacity_ = capacity;
}

void TextBuffer::replace(std::size_t at, std::size_t length, std::string_view text) {
  // The tail is copied out first because the appends below overwrite its place.
  const std::string tail(view(at + length));
  truncate(at);
  append(text);
  append(tail);
}

}  // namespace goodsfix::cli
