#include "app/qt/message_boxes.h"
#include "app/rules/messages.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "app/qt/app_title.h"
#include "app/rules/error_text.h"
#include "app/qt/system_text.h"

namespace goodsfix::app {

namespace {

MessageBoxHook& Hook() {
  static MessageBoxHook hook;
  return hook;
}

QRect PrimaryScreenRect() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect(0, 0, 1024, 768);
}

// The widest line of text once wrapped at width limit.
int WrappedWidth(const QFontMetrics& metrics, const QString& text, int limit) {
  const QRect r = metrics.boundingRect(QRect(0, 0, limit, 1 << 20),
                                       Qt::TextWordWrap | Qt::AlignLeft, text);
  return std::min(limit, r.width() + 1);
}

void CentreOn(QWidget* widget, const QRect& area) {
  widget->adjustSize();
  widget->winId();  // created, so the frame is known where the system knows it
  const QSize size = widget->frameGeometry().size().expandedTo(widget->size());
  widget->move(area.x() + std::max(0, (area.width() - size.width()) / 2),
               area.y() + std::max(0, (area.height() - size.height()) / 2));
}

// Qt's labels break lines at LF alone.
QString WithUnixLineBreaks(QString text) {
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return text;
}

Qt::WindowFlags BoxFlags() {
  return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
         Qt::MSWindowsFixedSizeDialogHint;
}

// Gives the window that was active before a box its activation back; Qt
// restores the focused control within it.
void Reactivate(const QPointer<QWidget>& window) {
  if (window && window->isVisible()) window->activateWindow();
}

}  // namespace

std::unique_ptr<QDialog> MakeInformationDialog(const QString& message) {
  const QString text = WithUnixLineBreaks(message);
  auto dialog = std::make_unique<QDialog>(nullptr, BoxFlags());
  dialog->setWindowTitle(ApplicationTitle());
  dialog->setWindowModality(Qt::ApplicationModal);
  auto* label = new QLabel(dialog.get());
  label->setObjectName("Message");
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setText(text);
  label->setFixedWidth(WrappedWidth(label->fontMetrics(), text, PrimaryScreenRect().width() / 2));
  auto* ok = new QPushButton(QStringLiteral("OK"), dialog.get());
  ok->setObjectName("OK");
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, dialog.get(), &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(dialog.get());
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addWidget(label);
  layout->addLayout(buttons);
  CentreOn(dialog.get(), PrimaryScreenRect());
  return dialog;
}

void ShowMessage(const QString& text) {
  if (Hook()) {
    Hook()({ShownBox::Kind::kInformation, ApplicationTitle(), text});
    return;
  }
  const QPointer<QWidget> active = QApplication::activeWindow();
  MakeInformationDialog(text)->exec();
  Reactivate(active);
}

std::unique_ptr<QMessageBox> MakeErrorBox(const std::string& message) {
  auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, ApplicationTitle(),
                                           WithUnixLineBreaks(FromSystem(WithFullStop(message))),
                                           QMessageBox::Ok,
                                           nullptr, BoxFlags());
  box->setWindowModality(Qt::ApplicationModal);
  box->setTextFormat(Qt::PlainText);
  box->button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
  box->setEscapeButton(QMessageBox::Ok);
  if (auto* buttons = box->findChild<QDialogButtonBox*>()) buttons->setCenterButtons(true);
  return box;
}

void ShowErrorBox(const std::string& message) {
  if (Hook()) {
    Hook()({ShownBox::Kind::kError, ApplicationTitle(), FromSystem(WithFullStop(message))});
    return;
  }
  // The box opens over the active window's screen; focus and activation
  // return to where they were when it closes.
  const QPointer<QWidget> active = QApplication::activeWindow();
  auto box = MakeErrorBox(message);
  if (active && active->screen()) box->setScreen(active->screen());
  box->exec();
  Reactivate(active);
}

void RunGuarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ShowErrorBox(e.what());
  } catch (...) {
    ShowErrorBox(std::string(kUnexpectedError));
  }
}

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

}  // namespace goodsfix::app
