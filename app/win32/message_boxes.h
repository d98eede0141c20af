// The two ways the program shows a message, both owned by the application
// and captioned with its title: the information dialog (ShowMessage) for
// success reports and the system's message box as the error box. While
// one is open every other window of the program is disabled; afterwards
// activation and focus return to where they were. Both keep the thread's
// messages (timer ticks, repaints) flowing.
#pragma once

#include <string>

namespace goodsfix::app {

// The control id of the text in both boxes, as in the system's box.
inline constexpr int kBoxTextId = 0xFFFF;

// The information dialog: the system's message font, the text broken into
// lines no wider than half the primary screen by the boxes' shared rule
// (app/rules/message_wrap.h; CR and LF break lines), after the warning icon
// when warning is set (a repair that lost something), else no icon; one
// "OK" centred under it; Enter, Escape, OK and the close box dismiss it.
// Centred on the screen. text: bytes in the ANSI code page; its text
// control holds it as given.
void ShowMessage(const std::string& text, bool warning = false);

// The error box for an error's message (ANSI bytes): the text with the
// full-stop rule applied, the stop icon, one OK.
void ShowErrorBox(const std::string& message);

}  // namespace goodsfix::app
