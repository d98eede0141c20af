// The program's own error: a message for the user, shown in the error box by
// the window and printed to stderr by pxtool.
#pragma once

#include <stdexcept>
#include <string>

namespace goodsfix {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace goodsfix
