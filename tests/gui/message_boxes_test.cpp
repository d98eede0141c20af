// The information dialog and the error box as the user sees them.
#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "app/qt/app_title.h"
#include "app/qt/message_boxes.h"
#include "tests/gui/gui_support.h"

namespace goodsfix::app {
namespace {

using goodsfix::testing::AnswerNextModal;
using goodsfix::testing::PressKey;

// Builds information and error boxes, shows them where layout matters, and reads captions, label
// texts, buttons and geometry back from the widgets. The boxes made directly are opened with
// show(), which returns at once, so a test can go on inspecting them. ShowMessage is tested
// differently: the answer is arranged first and given while the box is up. The last test opens no
// box itself and collects what RunGuarded reports through a hook. Positions and widths are judged
// against the primary screen's geometry.
QRect Screen() { return QGuiApplication::primaryScreen()->geometry(); }

TEST(InformationDialogTest, CaptionTextAndOneCentredOkWithoutIcon) {
  auto dialog = MakeInformationDialog(QString::fromUtf8("Первая строка\r\nвторая строка"));
  dialog->show();
  EXPECT_EQ(dialog->windowTitle(), ApplicationTitle());
  const auto labels = dialog->findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 1) << "no icon";
  // The CRLF of the input must reach the label as a single line feed.
  EXPECT_EQ(labels[0]->text(), QString::fromUtf8("Первая строка\nвторая строка"));
  const auto buttons = dialog->findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons[0]->text(), QStringLiteral("OK"));
  // One pixel of slack, because whole pixels cannot always centre exactly: a 75-pixel button in a
  // 200-pixel dialog starts at 62 or 63, so its centre is 99 or 100 against the dialog's 99.
  EXPECT_LE(std::abs(buttons[0]->geometry().center().x() - dialog->rect().center().x()), 1);
  // frameGeometry() is in screen coordinates and includes the window's frame, so it can be
  // compared with the screen; rect() above is local to the dialog.
  EXPECT_LE(std::abs(dialog->frameGeometry().center().x() - Screen().center().x()), 1);
  EXPECT_LE(std::abs(dialog->frameGeometry().center().y() - Screen().center().y()), 1);
}

TEST(InformationDialogTest, WarningCarriesTheWarningIcon) {
  auto dialog = MakeInformationDialog(QString::fromUtf8("Не всё"), true);
  dialog->show();
  auto* icon = dialog->findChild<QLabel*>("Icon");
  ASSERT_NE(icon, nullptr);
  EXPECT_FALSE(icon->pixmap().isNull());
  EXPECT_EQ(dialog->findChild<QLabel*>("Message")->text(), QString::fromUtf8("Не всё"));
}

TEST(InformationDialogTest, LongTextWrapsWithinHalfTheScreen) {
  QString text;
  // 1200 characters with spaces but no line break, so a label of several lines can only come from
  // wrapping.
  for (int i = 0; i < 200; ++i) text += QString::fromUtf8("слово ");
  auto dialog = MakeInformationDialog(text);
  dialog->show();
  auto* label = dialog->findChild<QLabel*>();
  EXPECT_LE(label->width(), Screen().width() / 2);
  EXPECT_GT(label->height(), 3 * label->fontMetrics().height()) << "wrapped onto several lines";
}

TEST(InformationDialogTest, EnterEscapeOkAndTheCloseBoxDismissIt) {
  // Both keys are aimed at the button. A push button does not take Escape, so Qt passes it up to
  // the dialog, which closes on it.
  const std::function<void(QDialog*)> ways[] = {
      [](QDialog* d) { PressKey(Qt::Key_Return, Qt::NoModifier, d->findChild<QPushButton*>()); },
      [](QDialog* d) { PressKey(Qt::Key_Escape, Qt::NoModifier, d->findChild<QPushButton*>()); },
      [](QDialog* d) { d->findChild<QPushButton*>()->click(); },
      [](QDialog* d) { d->close(); },
  };
  int way = 0;
  for (const auto& dismiss : ways) {
    bool dismissed = false;
    // Must be arranged before ShowMessage, as it runs while that call has the box open. If the
    // modal is no QDialog, the ASSERT leaves only this lambda; dismissed then stays false and the
    // check after ShowMessage fails too.
    AnswerNextModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      dismiss(dialog);
      dismissed = !dialog->isVisible();
    });
    ShowMessage(QStringLiteral("text"));
    EXPECT_TRUE(dismissed) << "way " << way++;
  }
}

TEST(ErrorBoxTest, StopIconOneOkAndTheFullStop) {
  auto box = MakeErrorBox("Key violation\r\nTable: a.db");
  EXPECT_EQ(box->windowTitle(), ApplicationTitle());
  auto* icon = box->findChild<QLabel*>("Icon");
  ASSERT_NE(icon, nullptr);
  EXPECT_FALSE(icon->pixmap().isNull()) << "the stop icon";
  // The message came without a final full stop and must gain one; its CRLF becomes a line feed
  // here as well.
  EXPECT_EQ(box->findChild<QLabel*>("Message")->text(), QStringLiteral("Key violation\nTable: a.db."));
  const auto buttons = box->findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons[0]->text(), QStringLiteral("OK"));
  box->show();
  PressKey(Qt::Key_Escape, Qt::NoModifier, buttons[0]);
  EXPECT_FALSE(box->isVisible()) << "Escape dismisses it";
}

// The two boxes' buttons are one kind of button: same text, no picture on
// either, the same size.
TEST(ErrorBoxTest, ButtonsOfBothBoxesLookAlike) {
  auto error = MakeErrorBox("Сбой");
  auto information = MakeInformationDialog(QStringLiteral("Готово"));
  // Looked up by object name, not by the text on the button. Neither box is shown, so the sizes
  // compared below are those set while the boxes were made.
  auto* a = error->findChild<QPushButton*>("OK");
  auto* b = information->findChild<QPushButton*>("OK");
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->icon().isNull());
  EXPECT_TRUE(b->icon().isNull());
  EXPECT_EQ(a->text(), b->text());
  EXPECT_EQ(a->size(), b->size());
  EXPECT_EQ(a->isDefault(), b->isDefault());
}

// A long path in a message is broken after its separators, not inside a
// folder's name.
TEST(ErrorBoxTest, LongPathsBreakAtSeparators) {
  std::string path = "c:";
  // Gives c:\Folder0 to \Folder29, 262 characters without a space, so breaking at spaces alone
  // could not split it.
  for (int i = 0; i < 30; ++i) path += "\\Folder" + std::to_string(i);
  auto box = MakeErrorBox("Cannot open file \"" + path + "\\Goods.db\". Access denied.");
  const QString text = box->findChild<QLabel*>("Message")->text();
  const QStringList lines = text.split(QLatin1Char('\n'));
  ASSERT_GT(lines.size(), 1) << text.toStdString();
  // Each line that has a break after it is checked. It passes when it ends in a separator or a
  // quote, or holds no separator at all, as the words "Cannot open file" would.
  for (int i = 1; i < lines.size(); ++i) {
    const QString& before = lines[i - 1];
    EXPECT_TRUE(before.endsWith(QLatin1Char('\\')) || before.endsWith(QLatin1Char('"')) ||
                !before.contains(QLatin1Char('\\')))
        << "line " << i << " breaks inside a name: " << text.toStdString();
  }
  // Spaces are dropped on both sides because a break may take the place of one. The message
  // already ends in a full stop, so this also shows that no second one is added.
  EXPECT_EQ(text.split(QLatin1Char('\n')).join(QString()).remove(QLatin1Char(' ')),
            QString::fromStdString("Cannot open file \"" + path + "\\Goods.db\". Access denied.")
                .remove(QLatin1Char(' ')))
      << "nothing lost";
}

// A 304-character path whose file name alone is wider than a line: the box
// stays within the screen, the name cut where it must be.
TEST(ErrorBoxTest, AVeryLongPathKeepsTheBoxWithinTheScreen) {
  std::string path = "C:\\Data";
  while (path.size() < 200) path += "\\Folder" + std::to_string(path.size());
  // The loop goes from 7 characters to 15, 24 and so on, and stops at 205. The name then gets 300
  // - 205 = 95 letters, and 205 + 1 + 95 + 3 makes 304.
  path += "\\" + std::string(300 - path.size(), 'N') + ".db";
  ASSERT_EQ(path.size(), 304u);
  auto box = MakeErrorBox("Cannot open file " + path);
  box->show();
  const QRect screen = Screen();
  EXPECT_LE(box->frameGeometry().width(), screen.width());
  EXPECT_TRUE(screen.contains(box->frameGeometry())) << box->frameGeometry().x();
  auto* label = box->findChild<QLabel*>("Message");
  EXPECT_LE(label->width(), screen.width() / 2);
  // More than two breaks means at least four lines.
  EXPECT_GT(label->text().count(QLatin1Char('\n')), 2);
  EXPECT_EQ(label->text().split(QLatin1Char('\n')).join(QString()).remove(QLatin1Char(' ')),
            QString::fromStdString("Cannotopenfile" + path + "."))
      << "nothing lost";
}

TEST(ErrorBoxTest, GuardedHandlerErrorsReachTheBox) {
  std::vector<ShownBox> boxes;
  SetMessageBoxHook([&](const ShownBox& b) { boxes.push_back(b); });
  RunGuarded([] { throw std::runtime_error("Disk full"); });
  // A handler that throws nothing must add no box, which the count of one below also checks.
  RunGuarded([] {});
  // The hook refers to the local boxes, so it has to go before the test returns.
  SetMessageBoxHook(nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, ShownBox::Kind::kError);
  EXPECT_EQ(boxes[0].text, QStringLiteral("Disk full."));
}

}  // namespace
}  // namespace goodsfix::app
