// pxtool's bulk output: text gathered in one buffer of its own and written
// to standard output in large pieces, byte for byte on every system (no
// line-end translation on Windows).
#pragma once

#include <cstddef>

#include "cli/text_buffer.h"
#include "platform/console.h"

namespace goodsfix::cli {

class OutputBuffer {
 public:
  // encoding: what the text is in, for a console to show it.
  explicit OutputBuffer(platform::TextEncoding encoding = platform::TextEncoding::kSystem)
      : text_(kCapacity), encoding_(encoding) {}
  OutputBuffer(const OutputBuffer&) = delete;
  OutputBuffer& operator=(const OutputBuffer&) = delete;

  // Append to this; call flushWhenFull() after each record.
  TextBuffer& text() { return text_; }
  void flushWhenFull() {
    if (text_.size() >= kFlushAt) flush();
  }
  // Writes what the buffer holds and empties it. Throws SystemError.
  void flush();

 private:
  static constexpr std::size_t kFlushAt = std::size_t{1} << 17;
  static constexpr std::size_t kCapacity = kFlushAt * 2;
  TextBuffer text_;
  platform::TextEncoding encoding_;
};

}  // namespace goodsfix::cli
