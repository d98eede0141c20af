/*
 * Decides by the last byte alone whether a message gets a full stop.
 */
#include "app/rules/error_text.h"

namespace goodsfix::app {

std::string WithFullStop(const std::string& message) {
  // Without the cast, where char is signed, the last byte of a Cyrillic letter would be negative
  // and the stop would be left out.
  if (message.empty() || static_cast<unsigned char>(message.back()) <= '.') return message;
  return message + '.';
}

}  // namespace goodsfix::app
