// How the message boxes break a long text into lines, apart from any
// toolkit: at blanks; a word wider than a line by itself (a long path) after
// its folder separators, never inside a name unless one name alone is wider
// than a line.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace goodsfix::app {

// The width of a piece of text as the box draws it (pixels, or anything
// that adds up).
using TextWidthFn = std::function<int(const std::string&)>;

// text (UTF-8 or a single-byte code page; "\r\n" or "\n" start new lines)
// broken into lines no wider than maxWidth where the rules above allow.
std::vector<std::string> WrapMessage(const std::string& text, int maxWidth,
                                     const TextWidthFn& width);

// text with lineBreak put where WrapMessage breaks a line that is too wide;
// lines that fit, and the text's own line breaks, stay as they are. For a
// box that keeps the text it is given and breaks lines only at blanks.
std::string WrapMessageText(const std::string& text, int maxWidth, const TextWidthFn& width,
                            const std::string& lineBreak);

}  // namespace goodsfix::app
