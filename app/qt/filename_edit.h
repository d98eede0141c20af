// TFilenameEdit: the path field. A single-line text box with a 21-pixel
// browse button inside its right end; its value, FileName, is derived from
// its text by the value rule (app/rules/file_name.h) each time it is read.
#pragma once

#include <QLineEdit>
#include <QString>
#include <string>

#include "app/rules/browse.h"
#include "app/rules/layout.h"

class QFileDialog;
class QToolButton;

namespace goodsfix::app {

class TFilenameEdit : public QLineEdit {
  Q_OBJECT

 public:
  static constexpr int kButtonWidth = kBrowseButtonWidth;

  explicit TFilenameEdit(QWidget* parent = nullptr);

  // The value: the text when a file exists at exactly that name, else its
  // first command-line item.
  std::string fileName() const;
  // The value as an operation reads it: a text the value rule would cut is
  // refused with goodsfix::Error instead.
  std::string operationFileName() const;
  // The starting text for the layout's default path (on Linux, under the
  // Wine prefix's drive_c; see app/rules/default_paths.h).
  void setDefaultPath(const std::string& windowsPath);
  // Setting by the program: throws goodsfix::Error "Invalid file name - <v>"
  // and keeps the text when v's value is not a valid file name.
  void setFileName(const std::string& v);

  // The file-open dialog, as a click on the button or Alt+Down starts it.
  void browse();
  QToolButton* button() const { return button_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void prepareDialog(QFileDialog& dialog);
  void takeChoice(const QString& chosen);

  QToolButton* button_;
  BrowseMemory memory_;  // where the next dialog opens, the name it presets
};

}  // namespace goodsfix::app
