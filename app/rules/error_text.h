// The text the error box shows for an error's message.
#pragma once

#include <string>

namespace goodsfix::app {

// message with a full stop appended when it is not empty and its last byte,
// unsigned, is above the full stop's code (46): nothing after ".", "!", ")",
// ",", "-", a blank or a line break; one after a letter, a digit, ":" or any
// byte above 127.
std::string WithFullStop(const std::string& message);

}  // namespace goodsfix::app
