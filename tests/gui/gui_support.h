// Helpers for driving widgets in the headless tests without a test
// framework of Qt's own: key presses, waiting for activation, and answering
// a modal box from a poller so no test can hang on exec().
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include <ostream>

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace goodsfix::testing {

// A key press and release delivered to target, by default the widget that
// has the focus.
inline void PressKey(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                     QWidget* target = QApplication::focusWidget()) {
  if (!target) return;
  QPointer<QWidget> alive(target);
  QKeyEvent press(QEvent::KeyPress, key, modifiers);
  QApplication::sendEvent(target, &press);
  if (!alive) return;
  QKeyEvent release(QEvent::KeyRelease, key, modifiers);
  QApplication::sendEvent(target, &release);
}

// Processes events until condition holds, at most about a second.
inline bool WaitFor(const std::function<bool()>& condition) {
  for (int i = 0; i < 200 && !condition(); ++i) {
    QApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(5);
  }
  return condition();
}

// A control of a window by its object name ("Button1", "FilenameEdit4"),
// as accessibility tools and test drivers find it.
template <typename T>
T* Control(const QWidget* window, const char* name) {
  T* control = window->findChild<T*>(QString::fromLatin1(name));
  if (!control) throw std::runtime_error(std::string("no control ") + name);
  return control;
}

// Where a default path of the layout on drive c: is shown: under the Wine
// prefix the tests' main sets up (WINEPREFIX), e.g. "KVOR/DB/Goods.db".
inline std::string DefaultPath(const std::string& onDriveC) {
  return qgetenv("WINEPREFIX").toStdString() + "/drive_c/" + onDriveC;
}

inline bool ShowAndActivate(QWidget* window) {
  window->show();
  window->activateWindow();
  return WaitFor([window] { return window->isActiveWindow(); });
}

// Arms a poller that hands the next modal widget to answer, then closes it
// if answer left it open. Give up after about five seconds.
inline void AnswerNextModal(std::function<void(QWidget*)> answer) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  auto polls = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, [timer, polls, answer = std::move(answer)] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal && ++*polls < 500) return;
    timer->stop();
    timer->deleteLater();
    if (!modal) return;
    QPointer<QWidget> alive(modal);
    answer(modal);
    if (alive && alive->isVisible()) alive->close();
  });
  timer->start();
}

}  // namespace goodsfix::testing
