// The rules of the path field, apart from any widget.
//
// Texts and values are byte strings in the system's code page, compared as
// unsigned bytes, so every letter above 127 is an ordinary character.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace goodsfix::app {

// The longest command-line item the value rule collects; the rest is cut.
inline constexpr std::size_t kMaxItemLength = 256;

// True for a file (not a directory) at path. Replaceable in tests.
using FileExistsFn = std::function<bool(const std::string&)>;

// A non-empty name with none of < > " [ ] |.
bool IsValidFileName(const std::string& name);

// The first item of text read as a command line: leading characters 1..32
// and pairs of double quotes skipped, then characters above 32 collected,
// a double quote opening a run taken whole (blanks too) up to the next one;
// quotes are dropped; at most kMaxItemLength bytes.
std::string FirstCommandLineItem(const std::string& text);

// The field's value (FileName) for its text: the text itself when a file
// exists at exactly that name, else its first command-line item.
std::string FileNameValue(const std::string& text, const FileExistsFn& fileExists);

// The field's value for an operation ("Тест", "Восстановить"): as
// FileNameValue, but a text whose first item is longer than kMaxItemLength
// is refused (goodsfix::Error naming the limit) rather than acted on cut.
std::string OperationFileName(const std::string& text, const FileExistsFn& fileExists);

// text wrapped in double quotes when it holds a blank and does not already
// start with a double quote.
std::string QuoteIfBlank(const std::string& text);

// The text the field gets when the program sets its value to v: v quoted by
// QuoteIfBlank. Throws goodsfix::Error "Invalid file name - <v>" when v is
// not empty and its value is not a valid file name.
std::string TextForProgramValue(const std::string& v, const FileExistsFn& fileExists);

}  // namespace goodsfix::app
