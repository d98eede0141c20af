// Unit1: the main window TForm1, created once by the program entry as its
// only window.
//
// A thin layer: the controls of the fixed layout, the click handlers that
// read the path fields and call the table operations, the warning blinker's
// tick and the hooks of FormStorage1. The rules themselves live in
// app/rules/ and the operations in tables/.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "app/qt/filename_edit.h"
#include "tables/repair.h"

class QLabel;
class QPushButton;
class QTimer;
class TFormStorage;

namespace goodsfix::app {

// Ticks handled by Timer1Timer so far; never reset.
extern int BlinkCount;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  using RepairFunction =
      std::function<RepairOutcome(const std::string&, const std::string&, const std::string&)>;

  // iniFileName: the settings file's bare name (IniFileName of the program);
  // repair: the repair behind Button1, goodsfix::RepairTable unless a test
  // gives another. The controls are reached as a user reaches them, or by their
  // object names ("Button1", "FilenameEdit4", "Timer1"...).
  explicit TForm1(const std::string& iniFileName, RepairFunction repair = &goodsfix::RepairTable,
                  QWidget* parent = nullptr);
  ~TForm1() override;

  // The handlers, as the controls call them.
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Timer1Timer();
  void TestTable(const std::string& path);

  void setVisible(bool visible) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void createControls();
  void applyLayout();
  void connectHandlers();
  void centre();
  void setWarningColour(const QColor& colour);

  // The controls, named as in the layout.
  QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *Label9;
  TFilenameEdit *FilenameEdit1, *FilenameEdit4, *FilenameEdit5;
  QPushButton *Button1, *Button2, *Button3, *Button4;
  QTimer* Timer1;
  std::unique_ptr<TFormStorage> FormStorage1;

  RepairFunction repair_;
  bool shown_ = false;
};

}  // namespace goodsfix::app
