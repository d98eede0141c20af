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

// An error's message as the user reads it, in the error box and from
// pxtool alike: with a full stop appended when it is not empty and its last
// byte, unsigned, is above the full stop's code (46): nothing after ".",
// "!", ")", ",", "-", a blank or a line break; one after a letter, a digit,
// ":" or any byte above 127.
std::string WithFullStop(const std::string& message);

}  // namespace goodsfix
