// A statement names its table between double quotes, so a path holding one
// cannot be named in it. The table test and the repair refuse such a path,
// with one text, before anything is opened.
#pragma once

#include <string>

namespace goodsfix {

// The message for a path holding a double quote: the text, then the path.
std::string QuoteInPathMessage(const std::string& path);

// Throws goodsfix::Error with QuoteInPathMessage(path) when path holds a
// double quote.
void RefuseQuoteInPath(const std::string& path);

}  // namespace goodsfix
