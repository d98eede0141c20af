// A file another program holds (the host product, say, with the table
// open): the operation fails, and the user is told what to do about it.
#pragma once

#include <string>

#include "platform/files.h"

namespace goodsfix {

// The line that follows the system's reason when a file is held by another
// program.
std::string HeldFileAdvice();

// message, followed on a line of its own by HeldFileAdvice() when error
// means that another program holds the file.
std::string WithHeldFileAdvice(const std::string& message, const platform::SystemError& error);

}  // namespace goodsfix
