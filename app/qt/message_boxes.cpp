#include "app/qt/message_boxes.h"
#include "app/rules/messages.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <QStyle>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

#include "app/qt/app_title.h"
#include "app/qt/frame_margins.h"
#include "app/qt/system_text.h"
#include "app/rules/message_wrap.h"
#include "app/rules/placement.h"
#include "tables/error.h"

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

// The text broken into lines no wider than limit: at blanks, and inside a
// long path after its folder separators (app/rules/message_wrap.h).
QString Wrapped(const QFontMetrics& metrics, const QString& text, int limit) {
  const auto lines = WrapMessage(text.toStdString(), limit, [&metrics](const std::string& piece) {
    return metrics.horizontalAdvance(QString::fromStdString(piece));
  });
  QStringList joined;
  for (const std::string& line : lines) joined << QString::fromStdString(line);
  return joined.join(QLatin1Char('\n'));
}

// Centres the box's outer frame, as the window manager will draw it.
void CentreOn(QWidget* widget, const QRect& area) {
  widget->adjustSize();
  const QSize size = widget->size().grownBy(FrameMargins(*widget));
  PlaceFrame(*widget, QPoint(area.x() + CentredOrigin(area.width(), size.width()),
                             area.y() + CentredOrigin(area.height(), size.height())));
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

namespace {

// Both boxes alike: the text in a label (after an icon, for the error box
// and a warning), one plain "OK" centred under it, no wider than half the
// screen.
std::unique_ptr<QDialog> MakeBox(const QString& message, std::optional<QStyle::StandardPixmap> iconKind,
                                 const QRect& screen) {
  auto dialog = std::make_unique<QDialog>(nullptr, BoxFlags());
  dialog->setWindowTitle(ApplicationTitle());
  dialog->setWindowModality(Qt::ApplicationModal);
  auto* label = new QLabel(dialog.get());
  label->setObjectName("Message");
  label->setTextFormat(Qt::PlainText);
  label->setText(Wrapped(label->fontMetrics(), WithUnixLineBreaks(message), screen.width() / 2));
  auto* text = new QHBoxLayout;
  if (iconKind) {
    auto* icon = new QLabel(dialog.get());
    icon->setObjectName("Icon");
    const int side = dialog->style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
    icon->setPixmap(dialog->style()->standardIcon(*iconKind).pixmap(side));
    icon->setAlignment(Qt::AlignTop);
    text->addWidget(icon);
  }
  text->addWidget(label);
  auto* ok = new QPushButton(FromUtf8(kOkButton), dialog.get());
  ok->setObjectName("OK");
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, dialog.get(), &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(dialog.get());
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addLayout(text);
  layout->addLayout(buttons);
  CentreOn(dialog.get(), screen);
  return dialog;
}

}  // namespace

std::unique_ptr<QDialog> MakeInformationDialog(const QString& message, bool warning) {
  return MakeBox(message, warning ? std::optional(QStyle::SP_MessageBoxWarning) : std::nullopt,
                 PrimaryScreenRect());
}

void ShowMessage(const QString& text, bool warning) {
  if (Hook()) {
    Hook()({ShownBox::Kind::kInformation, ApplicationTitle(), text, warning});
    return;
  }
  const QPointer<QWidget> active = QApplication::activeWindow();
  MakeInformationDialog(text, warning)->exec();
  Reactivate(active);
}

std::unique_ptr<QDialog> MakeErrorBox(const std::string& message, const QScreen* screen) {
  if (!screen) screen = QGuiApplication::primaryScreen();
  return MakeBox(FromSystem(WithFullStop(message)), QStyle::SP_MessageBoxCritical,
                 screen ? screen->geometry() : PrimaryScreenRect());
}

void ShowErrorBox(const std::string& message) {
  if (Hook()) {
    Hook()({ShownBox::Kind::kError, ApplicationTitle(), FromSystem(WithFullStop(message))});
    return;
  }
  // The box opens over the active window's screen; focus and activation
  // return to where they were when it closes.
  const QPointer<QWidget> active = QApplication::activeWindow();
  auto box = MakeErrorBox(message, active ? active->screen() : nullptr);
  box->exec();
  Reactivate(active);
}

void RunGuarded(const std::function<void()>& handler) {
  app::RunGuarded(handler, [](const std::string& message) { ShowErrorBox(message); });
}

void SetMessageBoxHook(MessageBoxHook hook) { Hook() = std::move(hook); }

}  // namespace goodsfix::app
