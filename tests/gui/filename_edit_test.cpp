// The path field on its own: its value, setting it by the program, and the
// file-open dialog it starts.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTreeView>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <filesystem>
#include <string>
#include <vector>

#include "app/qt/filename_edit.h"
#include "tables/error.h"
#include "tests/gui/gui_support.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace goodsfix::app {
namespace {

using goodsfix::testing::AnswerNextModal;
using goodsfix::testing::PressKey;
using goodsfix::testing::ShowAndActivate;
using goodsfix::testing::TempDir;
using goodsfix::testing::WriteFileBytes;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Focus comes back once the window is active again after the dialog.
bool HasFocus(QWidget* widget) {
  return goodsfix::testing::WaitFor([widget] { return QApplication::focusWidget() == widget; });
}

// The field is a child of window, which deletes it, so edit needs no delete. SetUp leaves the
// window hidden; a test that needs it on screen shows it itself or through browseWithAltDown.
class FilenameEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window.resize(500, 60);
    edit = new TFilenameEdit(&window);
    edit->setGeometry(16, 16, 400, 24);
  }

  // Opens the dialog with Alt+Down, hands it to answer, and reports what
  // the dialog looked like.
  QFileDialog* seen = nullptr;
  void browseWithAltDown(const std::function<void(QFileDialog*)>& answer) {
    ASSERT_TRUE(ShowAndActivate(&window));
    edit->setFocus();
    // The answer is registered before the key press, since the dialog opens and closes within it:
    // callers read what their lambda captured as soon as this method returns.
    AnswerNextModal([&](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      ASSERT_NE(dialog, nullptr);
      answer(dialog);
    });
    PressKey(Qt::Key_Down, Qt::AltModifier);
  }
  // Finds the name field by the object name Qt gives it in its own, non-native dialog, and
  // confirms with Return there, like a user who typed the name.
  static void choose(QFileDialog* dialog, const QString& name) {
    auto* nameField = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(nameField, nullptr);
    nameField->setText(name);
    PressKey(Qt::Key_Return, Qt::NoModifier, nameField);
  }

  QWidget window;
  TFilenameEdit* edit = nullptr;
  TempDir dir;
};

TEST_F(FilenameEditTest, ValueFollowsTheFileOnDisk) {
  const std::string withBlank = dir.file("My Goods.db");
  edit->setText(Q(withBlank));
  EXPECT_EQ(edit->fileName(), dir.path() + "/My") << "no such file yet: cut at the blank";
  WriteFileBytes(withBlank, "x");
  EXPECT_EQ(edit->fileName(), withBlank) << "an existing file is taken whole";
  edit->setText(Q("\"" + withBlank + "\""));
  EXPECT_EQ(edit->fileName(), withBlank);
}

// Unlike setText, setFileName adds the quotes a name with a blank needs. That is why fileName()
// gives the whole name back here although no file exists, where the unquoted text of the test
// above is cut at the blank.
TEST_F(FilenameEditTest, SettingByTheProgramQuotesOrRefuses) {
  edit->setFileName(dir.file("My Goods.db"));
  EXPECT_EQ(edit->text(), Q("\"" + dir.file("My Goods.db") + "\""));
  EXPECT_EQ(edit->fileName(), dir.file("My Goods.db"));
  try {
    edit->setFileName("c:\\data[1]\\Goods.db");
    ADD_FAILURE() << "accepted an invalid name";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Invalid file name - c:\\data[1]\\Goods.db");
  }
  EXPECT_EQ(edit->text(), Q("\"" + dir.file("My Goods.db") + "\"")) << "the text stays";
  // An empty name is no error: it clears the field and gets no quotes.
  edit->setFileName("");
  EXPECT_EQ(edit->text(), QString());
}

TEST_F(FilenameEditTest, BrowseButtonSitsInsideTheRightEndAndTakesNoDrops) {
  window.show();
  const QRect button = edit->button()->geometry();
  EXPECT_EQ(button.width(), TFilenameEdit::kButtonWidth);
  // QRect::right() is the last pixel inside, hence the - 1. In this field of 400 pixels the two
  // limits let the button end at pixel 396 to 399, at most 3 short of the edge.
  EXPECT_LE(button.right(), edit->width() - 1);
  EXPECT_GE(button.left(), edit->width() - TFilenameEdit::kButtonWidth - 3);
  EXPECT_EQ(edit->button()->focusPolicy(), Qt::NoFocus);
  EXPECT_FALSE(edit->button()->icon().isNull());
  EXPECT_FALSE(edit->acceptDrops());
}

TEST_F(FilenameEditTest, DialogIsTheRussianOpenDialogInTheFieldsFolder) {
  edit->setText(Q(dir.file("Goods.db")));
  QString title, directory, preset;
  QStringList filters, buttons;
  // Starts with a mode other than the expected AnyFile, so the check below cannot pass unless the
  // dialog was read.
  QFileDialog::FileMode mode = QFileDialog::ExistingFiles;
  bool seesFileWithoutExtension = false;
  WriteFileBytes(dir.file("GOODS"), "x");
  browseWithAltDown([&](QFileDialog* dialog) {
    title = dialog->windowTitle();
    filters = dialog->nameFilters();
    mode = dialog->fileMode();
    directory = dialog->directory().absolutePath();
    if (auto* name = dialog->findChild<QLineEdit*>("fileNameEdit")) preset = name->text();
    for (auto* b : dialog->findChild<QDialogButtonBox*>()->buttons()) buttons << b->text();
    if (auto* model = dialog->findChild<QFileSystemModel*>()) {
      // The file model fills in the background, so the entry is waited for. A file that the name
      // filter rejects can stay listed but disabled, which is why the enabled flag is tested too.
      goodsfix::testing::WaitFor([&] { return model->index(Q(dir.file("GOODS"))).isValid(); });
      const QModelIndex index = model->index(Q(dir.file("GOODS")));
      seesFileWithoutExtension = index.isValid() && (model->flags(index) & Qt::ItemIsEnabled);
    }
    dialog->reject();
  });
  EXPECT_EQ(title, QString::fromUtf8("Список"));
  EXPECT_EQ(filters, QStringList{QString::fromUtf8("Все файлы (*.*)")});
  EXPECT_EQ(mode, QFileDialog::AnyFile) << "a file still to be created can be chosen";
  EXPECT_EQ(directory, Q(dir.path()));
  EXPECT_EQ(preset, QStringLiteral("Goods.db"));
  EXPECT_TRUE(buttons.join(' ').contains(QString::fromUtf8("Открыть"))) << buttons.join('|').toStdString();
  EXPECT_TRUE(buttons.join(' ').contains(QString::fromUtf8("Отмена"))) << buttons.join('|').toStdString();
  EXPECT_TRUE(seesFileWithoutExtension) << "*.* lists every file, as on Windows";
  EXPECT_TRUE(HasFocus(edit)) << "the field takes the focus";
  EXPECT_EQ(edit->text(), Q(dir.file("Goods.db"))) << "cancel changes nothing";
}

// The detailed view, every column as wide as its contents, and no English
// word in it: sizes, types and dates in Russian.
TEST_F(FilenameEditTest, DialogShowsFullColumnsInRussian) {
  // 972 bytes stay below the first larger unit, so the size column shows the exact count.
  WriteFileBytes(dir.file("Goods.db"), std::string(972, 'x'));
  std::filesystem::create_directory(dir.file("Office"));
  edit->setText(Q(dir.file("Goods.db")));
  QString size, folderType;
  std::vector<QHeaderView::ResizeMode> modes;
  QFileDialog::ViewMode view = QFileDialog::List;
  browseWithAltDown([&](QFileDialog* dialog) {
    view = dialog->viewMode();
    auto* tree = dialog->findChild<QTreeView*>("treeView");
    ASSERT_NE(tree, nullptr);
    QAbstractItemModel* shown = tree->model();
    // Looks the name up in column 0 of the rows the view shows; -1 means not listed yet, as the
    // folder is loaded in the background.
    auto row = [&](const QString& name) {
      for (int r = 0; r < shown->rowCount(tree->rootIndex()); ++r) {
        if (shown->index(r, 0, tree->rootIndex()).data().toString() == name) return r;
      }
      return -1;
    };
    goodsfix::testing::WaitFor([&] { return row("Goods.db") >= 0 && row("Office") >= 0; });
    if (row("Goods.db") >= 0) size = shown->index(row("Goods.db"), 1, tree->rootIndex()).data().toString();
    if (row("Office") >= 0) folderType = shown->index(row("Office"), 2, tree->rootIndex()).data().toString();
    for (int c = 0; c < tree->header()->count(); ++c) modes.push_back(tree->header()->sectionResizeMode(c));
    dialog->reject();
  });
  EXPECT_EQ(view, QFileDialog::Detail);
  EXPECT_EQ(size, QString::fromUtf8("972 байт"));
  EXPECT_EQ(folderType, QString::fromUtf8("Папка"));
  // Name, size, type and date; with an empty list the loop below would check nothing.
  ASSERT_EQ(modes.size(), 4u);
  for (auto mode : modes) EXPECT_EQ(mode, QHeaderView::ResizeToContents);
}

TEST_F(FilenameEditTest, ChosenPathWithABlankIsQuotedAndItsFolderRemembered) {
  const std::string sub = dir.file("My Data");
  ASSERT_TRUE(QDir().mkpath(Q(sub)));
  // The dialog must open even on a value that is no valid name. The chosen file need not exist
  // either: GoodsRes.db is never created.
  edit->setText(QStringLiteral("<not valid>"));
  browseWithAltDown([&](QFileDialog* dialog) { choose(dialog, Q(sub + "/GoodsRes.db")); });
  EXPECT_EQ(edit->text(), Q("\"" + sub + "/GoodsRes.db\""));
  EXPECT_EQ(edit->fileName(), sub + "/GoodsRes.db");
  EXPECT_TRUE(HasFocus(edit));

  // An invalid value keeps the folder and name of the last browse.
  edit->setText(QStringLiteral("a|b"));
  QString directory;
  // The folder can only come from the earlier choice, since a|b names none; cancelling then leaves
  // even this invalid text as it was.
  browseWithAltDown([&](QFileDialog* dialog) {
    directory = dialog->directory().absolutePath();
    dialog->reject();
  });
  EXPECT_EQ(directory, Q(sub));
  EXPECT_EQ(edit->text(), QStringLiteral("a|b"));
}

// Clicks the button instead of pressing Alt+Down; here too the answer has to be registered first.
// The test sets no focus on the field itself, yet expects it there once the dialog has closed.
TEST_F(FilenameEditTest, ButtonClickBrowsesToo) {
  ASSERT_TRUE(ShowAndActivate(&window));
  bool opened = false;
  AnswerNextModal([&](QWidget* modal) {
    opened = qobject_cast<QFileDialog*>(modal) != nullptr;
    qobject_cast<QDialog*>(modal)->reject();
  });
  edit->button()->click();
  EXPECT_TRUE(opened);
  EXPECT_TRUE(HasFocus(edit));
}

}  // namespace
}  // namespace goodsfix::app
