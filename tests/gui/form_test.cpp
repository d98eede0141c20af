// The real window, driven headless: start-up focus and Enter, the "Тест"
// buttons, the error box and its full stop, the blinker tick by tick, the
// keyboard rules and the layout.
#include <gtest/gtest.h>

#include <QLabel>
#include <QDialog>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/qt/app_title.h"
#include "app/qt/message_boxes.h"
#include "app/qt/unit1.h"
#include "tables/error.h"
#include "tests/gui/gui_support.h"
#include "tests/support/repair_outcomes.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace goodsfix::app {
namespace {

using goodsfix::testing::AnswerNextModal;
using goodsfix::testing::PressKey;
using goodsfix::testing::ShowAndActivate;
using goodsfix::testing::TempDir;
using goodsfix::testing::Control;
using goodsfix::testing::DefaultPath;
using goodsfix::testing::WaitFor;
using Paths = std::array<std::string, 3>;

// Drives the main window through key presses, clicks and direct timer calls, then checks its
// message boxes, focus, colours and geometry. The fixture passes the window a substitute repair
// function, which records the three paths and then throws or returns whatever the test has set.
// Boxes go to a hook that collects them, so a click returns at once instead of waiting for an
// answer. One test removes the hook to meet the real dialog, and another builds a second window
// without the substitute to reach the real repair.
const QColor kRed(255, 0, 0);
const QColor kWhite(255, 255, 255);

class FormTest : public ::testing::Test {
 protected:
  // BlinkCount is shared by the whole program, so a count left by an earlier test would shift the
  // blinking of the next one. The hook is in place before the window is built.
  void SetUp() override {
    BlinkCount = 0;
    SetMessageBoxHook([this](const ShownBox& box) { boxes.push_back(box); });
    // A settings file of the test's own, so no test restores another's.
    form = std::make_unique<TForm1>(
        settingsDir.file("goodsfix.INI"),
        [this](const std::string& damaged, const std::string& intact, const std::string& result) {
          // Recorded before the throw, so repairs also counts the attempts that end in an error.
          repairs.push_back({damaged, intact, result});
          if (repairError) throw Error(*repairError);
          return repairDone;
        });
  }
  // The window goes first, while the settings folder and the members its repair function captures
  // still exist.
  void TearDown() override {
    SetMessageBoxHook(nullptr);
    form.reset();
  }

  // Control() throws when the name is not found, so these helpers don't return null and a renamed
  // control fails the test with its name.
  QPushButton* button(const char* name) const { return Control<QPushButton>(form.get(), name); }
  TFilenameEdit* field(const char* name) const { return Control<TFilenameEdit>(form.get(), name); }
  QLabel* label(const char* name) const { return Control<QLabel>(form.get(), name); }
  QTimer* timer() const { return Control<QTimer>(form.get(), "Timer1"); }

  // WindowText is the palette role a label draws its text with, so this reads the colour the
  // palette gives the text.
  QColor colour(QLabel* label) const { return label->palette().color(QPalette::WindowText); }
  // Picks out the error boxes, so a count of one here says nothing about information boxes; tests
  // that look at boxes[0] as well rely on clearing the list first.
  std::vector<QString> errors() const {
    std::vector<QString> texts;
    for (const auto& b : boxes)
      if (b.kind == ShownBox::Kind::kError) texts.push_back(b.text);
    return texts;
  }

  TempDir settingsDir;
  std::unique_ptr<TForm1> form;
  std::vector<ShownBox> boxes;
  std::vector<Paths> repairs;
  // Null means that the repair succeeds; otherwise the text becomes the message of the thrown
  // Error.
  std::unique_ptr<std::string> repairError;
  // Read at the moment of the call, so a test can change it between two clicks on the same window.
  RepairOutcome repairDone{"Готово", {}, {}};
};

TEST_F(FormTest, EnterOrSpaceRightAfterStartRepairsTheThreeShownPaths) {
  ASSERT_TRUE(ShowAndActivate(form.get()));
  // PressKey() sends to the focused widget, so the rest of the test means nothing unless the
  // button has the focus.
  ASSERT_EQ(QApplication::focusWidget(), button("Button1"));
  PressKey(Qt::Key_Return);
  // A button answers Space on release, not on press, which is why PressKey() sends both events.
  PressKey(Qt::Key_Space);
  const Paths shown = {DefaultPath("KVOR/DB/TradeDB/Goods.db"),
                       DefaultPath("KVOR/DB/TradeDB/Office/Goods.db"),
                       DefaultPath("KVOR/DB/TradeDB/GoodsRes.db")};
  ASSERT_EQ(repairs.size(), 2u);
  EXPECT_EQ(repairs[0], shown);
  EXPECT_EQ(repairs[1], shown);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].kind, ShownBox::Kind::kInformation);
  EXPECT_EQ(boxes[0].text, QString::fromUtf8("Готово"));
  EXPECT_EQ(boxes[0].caption, ApplicationTitle());
}

// The box's icon follows what the repair came to, whatever its text says:
// the warning icon for a loss and for a doubt, none for a whole repair.
TEST_F(FormTest, TheRepairsBoxTakesItsIconFromTheOutcome) {
  ASSERT_TRUE(ShowAndActivate(form.get()));
  for (const auto& c : goodsfix::testing::RepairOutcomeCases()) {
    // Clearing makes boxes[0] belong to the current case and turns a missing or doubled box into a
    // size other than 1.
    boxes.clear();
    repairDone = c.outcome;
    PressKey(Qt::Key_Return);
    ASSERT_EQ(boxes.size(), 1u) << c.name;
    // A loss or a doubt still arrives as an information box; the warning flag alone tells the
    // cases apart.
    EXPECT_EQ(boxes[0].kind, ShownBox::Kind::kInformation) << c.name;
    EXPECT_EQ(boxes[0].text, QString::fromUtf8(c.outcome.message.c_str())) << c.name;
    EXPECT_EQ(boxes[0].warning, c.warning) << c.name;
  }
}

// Pairs a button with the field it checks. The numbers in the names don't line up: Button3 goes
// with FilenameEdit4.
struct TestButton {
  const char* button;
  const char* field;
};
const TestButton kTestButtons[] = {{"Button2", "FilenameEdit1"},
                                   {"Button3", "FilenameEdit4"},
                                   {"Button4", "FilenameEdit5"}};

TEST_F(FormTest, TestButtonsReportASoundTable) {
  GOODSFIX_REQUIRE_SAMPLES();
  TempDir dir;
  // The copy gets a name with a blank, so the path reaches the table whole only if the quotes
  // around it are understood.
  const std::string table =
      dir.copy(goodsfix::testing::SamplesDir() + "/delphi-db-samples/country.db", "My Goods.db");
  for (const TestButton& t : kTestButtons) {
    boxes.clear();
    field(t.field)->setFileName(table);  // quoted, for the blank
    button(t.button)->click();
    ASSERT_EQ(boxes.size(), 1u) << button(t.button)->objectName().toStdString();
    EXPECT_EQ(boxes[0].kind, ShownBox::Kind::kInformation);
    EXPECT_EQ(boxes[0].text, QString::fromUtf8("Таблица открывается нормально!"));
  }
}

TEST_F(FormTest, TestButtonsReportAMissingFileInTheErrorBox) {
  TempDir dir;
  const std::string missing = dir.file("GoodsRes.db");
  for (const TestButton& t : kTestButtons) {
    boxes.clear();
    // Set as plain text, so that the field can be compared with the very same string after the
    // click.
    field(t.field)->setText(QString::fromStdString(missing));
    button(t.button)->click();
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].toStdString(), "ОШИБКА! Файл не существует: " + missing + ".");
    EXPECT_EQ(boxes[0].caption, ApplicationTitle());
    EXPECT_EQ(field(t.field)->text().toStdString(), missing) << "the field keeps its text";
  }
}

// A typed result path longer than the value rule keeps is refused in the
// error box, naming the limit; the real repair never runs, nothing is made.
TEST_F(FormTest, PathTheValueRuleWouldCutIsRefusedAndNothingIsCreated) {
  TempDir dir;
  // The parts after the folder add up to 334 characters (1 + 200 + 1 + 120 + 12), well over 256
  // wherever the folder is. No single name exceeds 255, so the file system's usual limit on names
  // is not what refuses the path.
  const std::string longPath = dir.path() + "/" + std::string(200, 'd') + "/" +
                               std::string(120, 'r') + "/GoodsRes.db";
  ASSERT_GT(longPath.size(), 256u);
  // Built without the substitute repair, so a path that slipped through would reach the real one
  // and leave something in the folder.
  TForm1 real(settingsDir.file("real.INI"));
  Control<TFilenameEdit>(&real, "FilenameEdit5")->setText(QString::fromStdString(longPath));
  // Both ways of using the result path are tried: the repair itself and the test button beside the
  // field.
  for (const char* clicked : {"Button1", "Button4"}) {
    boxes.clear();
    Control<QPushButton>(&real, clicked)->click();
    ASSERT_EQ(errors().size(), 1u) << clicked;
    EXPECT_TRUE(errors()[0].contains(QStringLiteral("256"))) << errors()[0].toStdString();
    EXPECT_TRUE(errors()[0].contains(QString::fromStdString(longPath))) << "names the path";
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "nothing created";
}

TEST_F(FormTest, ErrorBoxAddsAFullStopOnlyAfterALetter) {
  const struct {
    const char* message;
    const char* shown;
  } cases[] = {{"Сбой!", "Сбой!"}, {"Сбой", "Сбой."}, {"Table: a.db", "Table: a.db."}};
  for (const auto& c : cases) {
    boxes.clear();
    repairError = std::make_unique<std::string>(c.message);
    button("Button1")->click();
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0], QString::fromUtf8(c.shown));
  }
  EXPECT_EQ(repairs.size(), 3u) << "the window stays usable after each error";
}

TEST_F(FormTest, RealErrorBoxIsAStopBoxWithOneOkAndTicksGoOnWhileItIsOpen) {
  // With no hook set, the error opens the real modal dialog.
  SetMessageBoxHook(nullptr);
  ASSERT_TRUE(ShowAndActivate(form.get()));
  button("Button2")->setFocus();
  field("FilenameEdit1")->setText(QStringLiteral("/nonexistent/Goods.db"));
  // At the usual 500 ms three ticks would take longer than WaitFor() waits. Three is also well
  // below the ten after which the timer stops.
  timer()->setInterval(1);
  QString text, caption;
  bool icon = false;
  int buttons = 0, ticksWhileOpen = 0;
  // Has to be armed before the key press, because PressKey() does not return until the dialog is
  // closed. The answer runs from a timer inside the dialog's own event loop and fills the locals
  // it captures by reference.
  AnswerNextModal([&](QWidget* modal) {
    auto* box = qobject_cast<QDialog*>(modal);
    if (!box) return;
    text = box->findChild<QLabel*>("Message")->text();
    caption = box->windowTitle();
    icon = box->findChild<QLabel*>("Icon") != nullptr;
    const auto all = box->findChildren<QPushButton*>();
    buttons = static_cast<int>(all.size());
    if (!all.isEmpty()) {
      EXPECT_EQ(all[0]->text(), QStringLiteral("OK"));
    }
    // Events are processed while the dialog is still open, so the window's timer can fire behind
    // it.
    WaitFor([] { return BlinkCount >= 3; });
    ticksWhileOpen = BlinkCount;
    box->accept();
  });
  PressKey(Qt::Key_Return);
  EXPECT_EQ(text, QString::fromUtf8("ОШИБКА! Файл не существует: /nonexistent/Goods.db."));
  EXPECT_EQ(caption, ApplicationTitle());
  EXPECT_TRUE(icon) << "the stop icon";
  EXPECT_EQ(buttons, 1);
  EXPECT_GE(ticksWhileOpen, 3);
  EXPECT_TRUE(form->isEnabled());
  EXPECT_TRUE(form->isVisible());
  // Activation returns through queued events, so the focus is waited for and not read once.
  EXPECT_TRUE(WaitFor([this] { return QApplication::focusWidget() == button("Button2"); }))
      << "activation and focus come back";
}

TEST_F(FormTest, WarningLinesBlinkForTenTicksThenStayRed) {
  EXPECT_TRUE(timer()->isActive()) << "ticking from creation";
  EXPECT_EQ(timer()->interval(), 500);
  EXPECT_EQ(colour(label("Label4")), kRed);
  for (int tick = 1; tick <= 10; ++tick) {
    // Called directly, so ten ticks need no five seconds of waiting. No events are processed in
    // this loop, so the real timer can't add ticks of its own.
    form->Timer1Timer();
    // White on ticks 1, 3, 5, 7 and 9, red on the even ones.
    const QColor expected = tick % 2 == 1 && tick < 10 ? kWhite : kRed;
    EXPECT_EQ(colour(label("Label4")), expected) << "tick " << tick;
    EXPECT_EQ(colour(label("Label5")), expected) << "tick " << tick;
    // The tenth tick itself stops the timer; it is still running after the ninth.
    EXPECT_EQ(timer()->isActive(), tick < 10) << "tick " << tick;
  }
  EXPECT_EQ(BlinkCount, 10);
}

TEST_F(FormTest, TenthTickTurnsTheLinesRedWhateverTheyWere) {
  // An even number of ticks ends on red, so the ninth turns the lines white and the tenth has
  // something to change.
  for (int tick = 1; tick <= 8; ++tick) form->Timer1Timer();
  EXPECT_EQ(colour(label("Label4")), kRed);
  form->Timer1Timer();  // ninth: white
  EXPECT_EQ(colour(label("Label5")), kWhite);
  form->Timer1Timer();  // tenth
  EXPECT_EQ(colour(label("Label4")), kRed);
  EXPECT_EQ(colour(label("Label5")), kRed);
  EXPECT_FALSE(timer()->isActive());
}

TEST_F(FormTest, TabAndShiftTabCycleThroughTheStatedOrder) {
  ASSERT_TRUE(ShowAndActivate(form.get()));
  const std::vector<QWidget*> order = {button("Button1"),       field("FilenameEdit1"), field("FilenameEdit4"),
                                       field("FilenameEdit5"), button("Button2"),       button("Button3"),
                                       button("Button4")};
  // Starts at 1 because Button1 already has the focus. At i = 7 the remainder is 0, so the last
  // Tab must wrap round to Button1.
  for (std::size_t i = 1; i <= order.size(); ++i) {
    PressKey(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), order[i % order.size()]) << "tab " << i;
    if (auto* field = qobject_cast<QLineEdit*>(order[i % order.size()])) {
      EXPECT_EQ(field->selectedText(), field->text()) << "entered by keyboard: all selected";
    }
  }
  // The decrement inside the condition lets an unsigned index run from 6 down to 0 without
  // wrapping. The focus starts on Button1, so the first step back must land on Button4.
  for (std::size_t i = order.size(); i-- > 0;) {
    // Qt reports Shift+Tab as its own key, Backtab, with Shift still set.
    PressKey(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), order[i]) << "back to " << i;
  }
}

TEST_F(FormTest, EnterAndEscapeDoNothingInFieldsAndEscapeNothingAnywhere) {
  ASSERT_TRUE(ShowAndActivate(form.get()));
  // The calls in the list still mean the fixture's field(): the loop variable of the same name
  // comes into scope only in the body.
  for (TFilenameEdit* field : {field("FilenameEdit1"), field("FilenameEdit4"), field("FilenameEdit5")}) {
    field->setFocus();
    const QString text = field->text();
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) PressKey(key);
    EXPECT_EQ(field->text(), text);
    // Focus staying put also shows that Enter was not passed on as a move to the next control.
    EXPECT_EQ(QApplication::focusWidget(), field);
  }
  for (QPushButton* button : {button("Button1"), button("Button2"), button("Button3"), button("Button4")}) {
    button->setFocus();
    PressKey(Qt::Key_Escape);
  }
  EXPECT_TRUE(repairs.empty());
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(form->isVisible());
  button("Button3")->setFocus();
  // A counter-check that keys do arrive: Button3 tests the default path, which does not exist in
  // the tests' own Wine prefix, so one error box must appear.
  PressKey(Qt::Key_Enter);
  EXPECT_EQ(errors().size(), 1u) << "Enter clicks the focused button";
}

TEST_F(FormTest, ControlsSitWhereTheLayoutPutsThem) {
  // Rectangles are in pixels relative to the window, as QWidget::geometry() gives them for a
  // child. Adding a control means adding a row, since a control not listed here is not checked.
  const struct {
    const char* name;
    QRect rect;
    std::string text;
  } layout[] = {
      {"Label1", {16, 16, 298, 16}, "Укажите имя поврежденного файла Goods.db"},
      {"FilenameEdit1", {16, 32, 400, 24}, DefaultPath("KVOR/DB/TradeDB/Goods.db")},
      {"Button2", {424, 30, 75, 25}, "Тест"},
      {"Label2", {16, 72, 322, 16}, "Укажите имя НЕ поврежденного файла Goods.db"},
      {"FilenameEdit4", {16, 88, 400, 24}, DefaultPath("KVOR/DB/TradeDB/Office/Goods.db")},
      {"Button3", {424, 88, 75, 25}, "Тест"},
      {"Label3", {16, 128, 425, 16}, "Укажите как будет называться восстановленный файл Goods.db"},
      {"FilenameEdit5", {16, 144, 400, 24}, DefaultPath("KVOR/DB/TradeDB/GoodsRes.db")},
      {"Button4", {424, 143, 75, 25}, "Тест"},
      {"Label6", {16, 173, 403, 16}, "Внимание! Перед использованием этой программы сделайте"},
      {"Label7", {16, 189, 230, 16}, "резервную копию файла Goods.db!"},
      {"Label8", {16, 221, 438, 16}, "После нажатия ВОССТАНОВИТЬ протестируйте восстановленный"},
      {"Label9", {16, 241, 393, 16}, "файл GoodsRes.db и вручную переименуйте его в Goods.db"},
      {"Button1", {104, 276, 257, 25}, "Восстановить"},
      {"Label4", {8, 322, 400, 20}, "Для того, чтобы не допустить появление этой"},
      {"Label5", {8, 346, 471, 20}, "проблемы в будущем, обновите Тарвел до 9й версии!"},
  };
  // The pixel values below hold at 96 dots per inch, so at another density the test stops here and
  // spares a failure for each control.
  ASSERT_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInchY(), 96.0);
  EXPECT_EQ(form->size(), QSize(513, 372));
  EXPECT_EQ(form->minimumSize(), form->maximumSize()) << "not resizable";
  EXPECT_EQ(form->windowTitle(), QString::fromUtf8("Программа для восстановления таблицы Goods.db"));
  EXPECT_FALSE(form->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                      Qt::WindowContextHelpButtonHint));
  for (const auto& c : layout) {
    // Looked up without Control(), so a missing widget ends in an assertion naming the row and not
    // in an exception.
    auto* w = form->findChild<QWidget*>(c.name);
    ASSERT_NE(w, nullptr) << c.name;
    EXPECT_EQ(w->geometry(), c.rect) << c.name;
    QString text;
    // A widget matches one of these three casts at most, so text comes from the one that fits and
    // stays empty for other types.
    if (auto* l = qobject_cast<QLabel*>(w)) text = l->text();
    if (auto* b = qobject_cast<QPushButton*>(w)) text = b->text();
    if (auto* e = qobject_cast<QLineEdit*>(w)) text = e->text();
    EXPECT_EQ(text, QString::fromStdString(c.text)) << c.name;
    if (qobject_cast<QLabel*>(w)) {
      // The geometry check would pass even if a wider font cut the caption, so the drawn width is
      // measured as well.
      EXPECT_LE(w->fontMetrics().horizontalAdvance(text), c.rect.width()) << c.name << " not cut";
    }
    // Asks the font for a Cyrillic letter, because equal strings don't show that the letters can
    // be drawn.
    EXPECT_TRUE(QFontMetrics(w->font()).inFontUcs4(U'Ж')) << c.name << " draws Cyrillic";
  }
  EXPECT_EQ(form->font().pixelSize(), 13);
  EXPECT_EQ(button("Button1")->font().pixelSize(), 19);
  EXPECT_TRUE(button("Button1")->font().bold());
  for (QLabel* warning : {label("Label4"), label("Label5")}) {
    EXPECT_EQ(warning->font().pixelSize(), 16);
    EXPECT_TRUE(warning->font().bold());
  }
  // A default button would take Enter from the fields and start a repair.
  EXPECT_FALSE(button("Button1")->isDefault());
}

TEST_F(FormTest, FirstShowCentresTheWindowOnThePrimaryScreen) {
  form->show();
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QSize outer = form->frameGeometry().size();
  // Worked out from the frame and the full screen: on 800x600 a 513x372 frame goes to 143,114. The
  // lower bound of 0 keeps the top left corner on the screen when the window is larger than it.
  EXPECT_EQ(form->frameGeometry().topLeft(),
            QPoint(std::max(0, (screen.width() - outer.width()) / 2),
                   std::max(0, (screen.height() - outer.height()) / 2)));
}

}  // namespace
}  // namespace goodsfix::app
