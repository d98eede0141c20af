// The two ways the program shows a message: the information dialog
// (ShowMessage) for success reports and the error box for failures. Both
// are application-modal, captioned with the application title, and keep the
// event loop (timer ticks, repaints) running while open.
#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <string>

class QDialog;
class QScreen;

namespace goodsfix::app {

// The information dialog: no icon, the text wrapped no wider than half the
// primary screen (long paths after their separators), one centred "OK"; Enter, Escape, OK and the close box
// dismiss it. Shown centred on the primary screen. With warning set it
// carries the warning icon: a report of work done that lost something.
std::unique_ptr<QDialog> MakeInformationDialog(const QString& text, bool warning = false);
void ShowMessage(const QString& text, bool warning = false);

// The error box for an error's message (bytes in the system's code page):
// the text with the full-stop rule applied, the stop icon, one "OK" like the
// information dialog's; centred on screen (the active window's), else on
// the primary screen.
std::unique_ptr<QDialog> MakeErrorBox(const std::string& message,
                                      const QScreen* screen = nullptr);
void ShowErrorBox(const std::string& message);

// Runs an event handler; an exception escaping it goes to the error box, so
// the window stays usable.
void RunGuarded(const std::function<void()>& handler);

// A seam for tests: while set, a box is handed to the hook instead of being
// shown and waited for.
struct ShownBox {
  enum class Kind { kInformation, kError };
  Kind kind;
  QString caption;
  QString text;  // as shown, after the full-stop rule for errors
  bool warning = false;  // an information dialog with the warning icon
};
using MessageBoxHook = std::function<void(const ShownBox&)>;
void SetMessageBoxHook(MessageBoxHook hook);

}  // namespace goodsfix::app
