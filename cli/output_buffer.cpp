/*
 * Writes out the gathered text and turns a failed write into a printable error.
 */
#include "cli/output_buffer.h"

#include <stdexcept>

#include "platform/console.h"
#include "platform/files.h"

namespace goodsfix::cli {

void OutputBuffer::flush() {
  try {
    if (!text_.empty()) platform::WriteStandardOutput(text_.data(), text_.size(), encoding_);
  } catch (const platform::SystemError& e) {
    throw std::runtime_error("pxtool: cannot write the output: " + e.systemText());
  }
  // A failed write skips this, so the text stays.
  text_.clear();
}

}  // namespace goodsfix::cli
