// Texts the windows show that no other part of the program produces. Texts
// of errors are bytes in the system's code page, like every error message.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace goodsfix::app {

// The error box's text for an error that carries no message.
inline constexpr std::string_view kUnexpectedError = "Unexpected error";

// The only button of both message boxes.
inline constexpr std::u8string_view kOkButton = u8"OK";

// Refusal of a typed path that the system's ANSI code page cannot hold
// (pageNumber, e.g. 1251): such a path is never changed into another name.
// shownPath is the path as far as it can be shown, the characters the code
// page lacks replaced by "?".
std::string PathOutsideCodePageError(const std::string& shownPath, unsigned pageNumber);

// Runs an event handler; the message of an error escaping it (or
// kUnexpectedError) goes to showError, so the window stays usable.
void RunGuarded(const std::function<void()>& handler,
                const std::function<void(const std::string&)>& showError);

}  // namespace goodsfix::app
