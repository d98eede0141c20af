// The information dialog and the error box as the user sees them.
#include <gtest/gtest.h>

#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>

#include "app/qt/app_title.h"
#include "app/qt/message_boxes.h"
#include "tests/gui/gui_support.h"

namespace goodsfix::app {
namespace {

using goodsfix::testing::AnswerNextModal;
using goodsfix::testing::PressKey;

QRect Screen() { return QGuiApplication::primaryScreen()->geometry(); }

TEST(InformationDialogTest, CaptionTextAndOneCentredOkWithoutIcon) {
  auto dialog = MakeInformationDialog(QString::fromUtf8("Первая строка\r\nвторая строка"));
  dialog->show();
  EXPECT_EQ(dialog->windowTitle(), ApplicationTitle());
  const auto labels = dialog->findChildren<QLabel*>();
  ASSERT_EQ(labels.size(), 1) << "no icon";
  EXPECT_EQ(labels[0]->text(), QString::fromUtf8("Первая строка\nвторая строка"));
  const auto buttons = dialog->findChildren<QPushButton*>();
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons[0]->text(), QStringLiteral("OK"));
  EXPECT_LE(std::abs(buttons[0]->geometry().center().x() - dialog->rect().center().x()), 1);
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
  for (int i = 0; i < 200; ++i) text += QString::fromUtf8("слово ");
  auto dialog = MakeInformationDialog(text);
  dialog->show();
  auto* label = dialog->findChild<QLabel*>();
  EXPECT_LE(label->width(), Screen().width() / 2);
  EXPECT_GT(label->height(), 3 * label->fontMetrics().height()) << "wrapped onto several lines";
}

TEST(InformationDialogTest, EnterEscapeOkAndTheCloseBoxDismissIt) {
  const std::function<void(QDialog*)> ways[] = {
      [](QDialog* d) { PressKey(Qt::Key_Return, Qt::NoModifier, d->findChild<QPushButton*>()); },
      [](QDialog* d) { PressKey(Qt::Key_Escape, Qt::NoModifier, d->findChild<QPushButton*>()); },
      [](QDialog* d) { d->findChild<QPushButton*>()->click(); },
      [](QDialog* d) { d->close(); },
  };
  int way = 0;
  for (const auto& dismiss : ways) {
    bool dismissed = false;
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
  EXPECT_EQ(box->icon(), QMessageBox::Critical);
  EXPECT_EQ(box->windowTitle(), ApplicationTitle());
  EXPECT_EQ(box->text(), QStringLiteral("Key violation\nTable: a.db."));
  ASSERT_EQ(box->buttons().size(), 1);
  EXPECT_EQ(box->buttons()[0]->text(), QStringLiteral("OK"));
  EXPECT_EQ(box->escapeButton(), box->buttons()[0]) << "Escape dismisses it";
}

TEST(ErrorBoxTest, GuardedHandlerErrorsReachTheBox) {
  std::vector<ShownBox> boxes;
  SetMessageBoxHook([&](const ShownBox& b) { boxes.push_back(b); });
  RunGuarded([] { throw std::runtime_error("Disk full"); });
  RunGuarded([] {});
  SetMessageBoxHook(nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, ShownBox::Kind::kError);
  EXPECT_EQ(boxes[0].text, QStringLiteral("Disk full."));
}

}  // namespace
}  // namespace goodsfix::app
