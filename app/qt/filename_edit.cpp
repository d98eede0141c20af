/*
 * Keeps the path as the edit's own text and derives the value from it on each read, with no cached
 * copy to fall out of step. Text passes between Qt and the path rules through ToSystem and
 * FromSystem, and the rules receive their file checks as functions. Browsing runs prepareDialog(),
 * the dialog and, on acceptance, takeChoice(); memory_ is shared by the two.
 */
#include "app/qt/filename_edit.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>
#include <cstdlib>
#include <optional>
#include <limits>

#include "app/qt/pictures.h"
#include "app/rules/browse.h"
#include "app/qt/russian_dialog.h"
#include "app/rules/default_paths.h"
#include "app/rules/file_name.h"
#include "app/qt/system_text.h"
#include "platform/files.h"

namespace goodsfix::app {

namespace {

bool FileExists(const std::string& path) { return platform::FileExists(path); }

}  // namespace

TFilenameEdit::TFilenameEdit(QWidget* parent) : QLineEdit(parent), button_(new QToolButton(this)) {
  // QLineEdit's default limit of 32767 characters would cut a longer text.
  setMaxLength(std::numeric_limits<int>::max());
  setAcceptDrops(false);
  setTextMargins(0, 0, kButtonWidth, 0);
  button_->setObjectName("Button");
  button_->setFocusPolicy(Qt::NoFocus);
  button_->setCursor(Qt::ArrowCursor);
  button_->setIcon(FolderPicture());
  button_->setIconSize(QSize(14, 12));
  connect(button_, &QToolButton::clicked, this, [this] { browse(); });
}

std::string TFilenameEdit::fileName() const { return FileNameValue(ToSystem(text()), FileExists); }

std::string TFilenameEdit::operationFileName() const {
  return OperationFileName(ToSystem(text()), FileExists);
}

void TFilenameEdit::setDefaultPath(const std::string& windowsPath) {
  auto environment = [](const std::string& name) -> std::optional<std::string> {
    const char* value = std::getenv(name.c_str());
    // getenv returns null for an unset variable; nullopt keeps that apart from one set to an empty
    // string.
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  setText(FromSystem(DefaultFieldText(windowsPath, environment, platform::IsDirectory)));
}

void TFilenameEdit::setFileName(const std::string& v) {
  // The rule runs first, so when it throws, setText() is not reached and the old text stays.
  setText(FromSystem(TextForProgramValue(v, FileExists)));
}

void TFilenameEdit::browse() {
  QFileDialog dialog(nullptr, FromUtf8(kBrowseTitle));
  prepareDialog(dialog);
  // On Windows the system's pop-ups for missing disks are suppressed while
  // the dialog is open; other systems show none.
  if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
    takeChoice(QDir::toNativeSeparators(dialog.selectedFiles().first()));
  // Done after a cancelled dialog as well, so typing can go on in this field.
  window()->activateWindow();
  setFocus(Qt::OtherFocusReason);
}

void TFilenameEdit::prepareDialog(QFileDialog& dialog) {
  // Must come before the folder and name are read from memory_ below, as it gets them ready from
  // the field's present value.
  PrepareBrowse(fileName(), platform::IsDirectory, memory_);
#ifndef _WIN32
  // Qt's own dialog, so its buttons and labels follow the program's
  // translation whatever the desktop.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
#endif
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::AnyFile);  // a file still to be created too
  dialog.setNameFilter(FromUtf8(kBrowseFilterName));
  // "*.*" means every file, with or without an extension, as on Windows.
  if (auto* model = dialog.findChild<QFileSystemModel*>()) model->setNameFilters({"*"});
  ShowFullRussianColumns(dialog);
  // The folder is set first because selectFile() resolves a bare name against the dialog's
  // directory.
  if (!memory_.folder.empty()) dialog.setDirectory(FromSystem(memory_.folder));
  if (!memory_.fileName.empty()) dialog.selectFile(FromSystem(memory_.fileName));
}

void TFilenameEdit::takeChoice(const QString& chosen) {
  setText(FromSystem(TakeBrowseChoice(ToSystem(chosen), memory_)));
}

void TFilenameEdit::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (key == Qt::Key_Down && event->modifiers() == Qt::AltModifier) {
    browse();
    return;
  }
  // Returning before the base class keeps returnPressed() from firing, and an accepted event does
  // not travel on to the parent.
  if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
    event->accept();  // nothing happens on Enter or Escape in the field
    return;
  }
  QLineEdit::keyPressEvent(event);
}

void TFilenameEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  // With width 200, height 25 and frame 2, the 21-pixel button gets x = 200 - 2 - 21 = 177, y = 2
  // and height 21.
  button_->setGeometry(width() - frame - kButtonWidth, frame, kButtonWidth, height() - 2 * frame);
}

}  // namespace goodsfix::app
