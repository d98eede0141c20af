// FormStorage1 on real widgets: first on a bare window with plain path
// getters and setters, then end to end with the program's window, each test
// with its own settings folder (XDG_CONFIG_HOME).
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/qt/form_storage.h"
#include "app/qt/message_boxes.h"
#include "app/qt/unit1.h"
#include "platform/profile.h"
#include "tables/error.h"
#include "tests/gui/gui_support.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace goodsfix::app {
namespace {

using goodsfix::testing::Control;
using goodsfix::testing::DefaultPath;
using goodsfix::testing::ReadFileBytes;
using goodsfix::testing::TempDir;
using goodsfix::testing::WriteFileBytes;

// Saves a window's place and file paths to an INI file, builds a second window on the same file
// and checks what comes back. The fixture points XDG_CONFIG_HOME at a temporary folder, which is
// how the bare name here ends up at the path ini() gives. BareForm calls restore() and save() by
// hand, with restore() coming before show(); ProgramRun leaves both to the window's own showing,
// closing and destruction. Results are read back through Key() when a value matters and as raw
// bytes when order, quoting or untouched text matters.
constexpr const char* kIni = "goodsfix.INI";

// Builds the part that ties a key to one resolution: on a 1920x1080 screen, "NormPos" +
// ScreenSuffix() is "NormPos(1920x1080)". It uses the full geometry, not the area left free by
// panels.
std::string ScreenSuffix() {
  const QSize size = QGuiApplication::primaryScreen()->geometry().size();
  return "(" + std::to_string(size.width()) + "x" + std::to_string(size.height()) + ")";
}

int ScreenPpi() {
  return static_cast<int>(std::lround(QGuiApplication::primaryScreen()->logicalDotsPerInchY()));
}

// The fallback text can't be mistaken for a stored value, so a missing key shows up plainly in a
// failed comparison.
std::string Key(const std::string& key) {
  return platform::ReadProfileString(kIni, "TForm1", key, "<absent>");
}

// The key names of the file's lines, in order.
std::vector<std::string> KeysOf(const std::string& text) {
  std::vector<std::string> keys;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    // A section header has no '=' and is skipped. The key ends at the first '=', so one inside a
    // value does no harm.
    if (line.find('=') != std::string::npos) keys.push_back(line.substr(0, line.find('=')));
  }
  return keys;
}

// Formats the frame as left,top,right,bottom, the form NormPos is compared with. Right is x +
// width, one more than QRect::right() gives: a 513x372 frame at 37,41 yields "37,41,550,413".
std::string Frame(const QWidget& w) {
  const QRect f = w.frameGeometry();
  return std::to_string(f.x()) + "," + std::to_string(f.y()) + "," +
         std::to_string(f.x() + f.width()) + "," + std::to_string(f.y() + f.height());
}

class FormStorageGuiTest : public ::testing::Test {
 protected:
  // dir_ is declared before oldConfig_, so the folder exists by the time the body needs its path.
  // The old value is read in the initializer, before the body overwrites it.
  FormStorageGuiTest() : oldConfig_(qgetenv("XDG_CONFIG_HOME")) {
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(dir_.path()));
    SetMessageBoxHook([this](const ShownBox& box) { boxes_.push_back(box); });
  }
  // Runs after the test body's own windows are gone, so what they save on destruction still lands
  // in the test's folder. The hook captures this and has to be removed before the fixture
  // disappears.
  ~FormStorageGuiTest() override {
    SetMessageBoxHook(nullptr);
    qputenv("XDG_CONFIG_HOME", oldConfig_);
  }

  std::string ini() const { return dir_.file(kIni); }

  TempDir dir_;
  QByteArray oldConfig_;
  std::vector<ShownBox> boxes_;
};

// A bare window with one remembered path held in a string.
struct BareForm {
  BareForm() {
    widget.setFixedSize(513, 372);
    // The getter and setter capture this and work on path directly, so the storage is tied to this
    // very object.
    storage = std::make_unique<TFormStorage>(
        &widget, kIni,
        std::vector<TFormStorage::StoredPath>{
            {"FilenameEdit1", [this] { return path; },
             [this](const std::string& v) {
               // Reports a refused value by throwing, which is how a setter tells the storage that
               // a path is not acceptable.
               if (v.find('[') != std::string::npos) throw Error("Invalid file name - " + v);
               path = v;
             }}});
  }
  QWidget widget;
  std::string path = "c:\\default.db";
  // Declared last so that it is destroyed first, while the widget and the path it refers to still
  // exist.
  std::unique_ptr<TFormStorage> storage;
};

TEST_F(FormStorageGuiTest, BareWindowSavesItsFrameAndComesBackThere) {
  {
    BareForm form;
    form.storage->restore();
    // No file exists yet, so there is no place to restore and the form must say so.
    EXPECT_FALSE(form.storage->placementRestored());
    form.widget.move(37, 41);
    form.widget.show();
    // The blank in front and the tab behind must be gone when the key is read back below.
    form.path = " c:\\typed.db\t";
    form.storage->save();
    // The place is stored twice, under the key for this resolution and under the plain one.
    EXPECT_EQ(Key("NormPos" + ScreenSuffix()), Frame(form.widget));
    EXPECT_EQ(Key("NormPos"), Frame(form.widget));
    EXPECT_EQ(Key("ShowCmd"), "1");
    EXPECT_EQ(Key("PixelsPerInch"), std::to_string(ScreenPpi()));
    EXPECT_EQ(Key("FilenameEdit1_FileName"), "c:\\typed.db");
  }
  // Starts with "c:\default.db" in path, so finding the typed path later proves that it came from
  // the file.
  BareForm again;
  again.storage->restore();
  EXPECT_TRUE(again.storage->placementRestored());
  again.widget.show();
  EXPECT_EQ(again.widget.frameGeometry().topLeft(), QPoint(37, 41));
  EXPECT_EQ(again.path, "c:\\typed.db");
}

TEST_F(FormStorageGuiTest, PlaceNoScreenShowsIsBroughtOntoThePrimaryScreen) {
  // Lies left of and below the screen, hence the bottom left corner expected later. Just the plain
  // key is given, so restoring must manage without the one for this resolution and without
  // ShowCmd.
  WriteFileBytes(ini(), "[TForm1]\nNormPos=-5000,9000,0,0\n");
  BareForm form;
  form.storage->restore();
  EXPECT_TRUE(form.storage->placementRestored());
  form.widget.show();
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // The whole frame, on the corner nearest to where the file put it.
  const QRect frame = form.widget.frameGeometry();
  EXPECT_TRUE(area.contains(frame)) << Frame(form.widget);
  EXPECT_EQ(frame.bottomLeft(), area.bottomLeft()) << Frame(form.widget);
}

// Saved as it is (minimised), but the next start shows the window in its
// normal place, and saves that.
TEST_F(FormStorageGuiTest, MinimisedWindowIsSavedMinimisedAndReopensNormal) {
  {
    BareForm form;
    form.storage->restore();
    form.widget.move(37, 41);
    form.widget.show();
    // Minimising comes after the move, so the normal place stays 37,41 and is what the second form
    // must return to.
    form.widget.setWindowState(Qt::WindowMinimized);
    form.storage->save();
    EXPECT_EQ(Key("ShowCmd"), "2");
  }
  BareForm again;
  again.storage->restore();
  EXPECT_TRUE(again.storage->placementRestored());
  again.widget.show();
  EXPECT_FALSE(again.widget.isMinimized());
  EXPECT_EQ(again.widget.frameGeometry().topLeft(), QPoint(37, 41));
  again.storage->save();
  EXPECT_EQ(Key("ShowCmd"), "1");
}

TEST_F(FormStorageGuiTest, UnwritableFileThrowsWithTheBareName) {
  // A folder under the file's name makes writing fail whatever the user's permissions are, even
  // for root.
  std::filesystem::create_directory(ini());
  BareForm form;
  form.storage->restore();
  try {
    form.storage->save();
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Unable to write to goodsfix.INI");
  }
  // The exception passes through here as well, so whoever calls this from a destructor has to
  // catch it.
  EXPECT_THROW(form.storage->saveAtDestruction(), Error);
}

// The program's window, run once: shown, given a chance to change, closed.
class ProgramRun {
 public:
  ProgramRun() : form_(std::make_unique<TForm1>(kIni)) { form_->show(); }
  TForm1& form() { return *form_; }
  // Closing hides the window but does not delete it, so form() stays usable until the run goes out
  // of scope.
  void close() { form_->close(); }

 private:
  std::unique_ptr<TForm1> form_;
};

TEST_F(FormStorageGuiTest, FirstRunCentresThenSavesTheTwelveKeysInOrder) {
  {
    ProgramRun run;
    EXPECT_EQ(Control<TFilenameEdit>(&run.form(), "FilenameEdit1")->text().toStdString(),
              DefaultPath("KVOR/DB/TradeDB/Goods.db"));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // Centred by the window, within the frame's thickness, which the
    // platform may learn only once the window is shown.
    const QRect frame = run.form().frameGeometry();
    const QRect client = run.form().geometry();
    EXPECT_LE(std::abs(frame.x() - std::max(0, (screen.width() - frame.width()) / 2)),
              frame.width() - client.width());
    EXPECT_LE(std::abs(frame.y() - std::max(0, (screen.height() - frame.height()) / 2)),
              frame.height() - client.height());
    run.close();
    EXPECT_FALSE(run.form().isVisible());
    EXPECT_EQ(Key("NormPos"), Frame(run.form()));
  }
  const std::vector<std::string> expected = {
      "FormVersion", "Flags", "ShowCmd", "PixelsPerInch", "MinMaxPos" + ScreenSuffix(),
      "MinMaxPos", "NormPos" + ScreenSuffix(), "NormPos", "Visible",
      "FilenameEdit1_FileName", "FilenameEdit4_FileName", "FilenameEdit5_FileName"};
  // Read after the block, so the text includes the effect of both closing and destruction.
  const std::string text = ReadFileBytes(ini());
  // Nine characters are the eight of the header and a bare "\n", so the file starts with the
  // section itself.
  EXPECT_EQ(text.substr(0, 9), "[TForm1]\n");
  EXPECT_EQ(KeysOf(text), expected);
  EXPECT_EQ(Key("Visible"), "0");
  EXPECT_EQ(Key("FilenameEdit4_FileName"), DefaultPath("KVOR/DB/TradeDB/Office/Goods.db"));
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(FormStorageGuiTest, SecondRunIsShownAtTheStoredPlace) {
  {
    ProgramRun run;
    run.form().move(30, 40);
    // The quotes keep the blank inside the path; without them the saved value would end at "/no".
    Control<TFilenameEdit>(&run.form(), "FilenameEdit4")->setText("\"/no such/intact.db\"");
    run.close();
  }
  ProgramRun second;
  EXPECT_EQ(second.form().frameGeometry().topLeft(), QPoint(30, 40));
  EXPECT_EQ(Control<TFilenameEdit>(&second.form(), "FilenameEdit4")->fileName(), "/no such/intact.db");
}

TEST_F(FormStorageGuiTest, ChangedPixelsPerInchCentresAgainButRestoresThePaths) {
  {
    ProgramRun run;
    run.form().move(30, 40);
    Control<TFilenameEdit>(&run.form(), "FilenameEdit1")->setText("/data/Goods.db");
    run.close();
  }
  // Makes the stored density differ from the screen's, for instance 120 against 96. The stored
  // place is then ignored, while the paths don't depend on it.
  ASSERT_TRUE(platform::WriteProfileString(kIni, "TForm1", "PixelsPerInch",
                                           std::to_string(ScreenPpi() + 24)));
  ProgramRun second;
  EXPECT_NE(second.form().frameGeometry().topLeft(), QPoint(30, 40));
  EXPECT_EQ(Control<TFilenameEdit>(&second.form(), "FilenameEdit1")->text().toStdString(), "/data/Goods.db");
}

TEST_F(FormStorageGuiTest, StoredPathWithABracketIsIgnoredSilently) {
  // The refused path comes first, so the second one shows that a refusal does not stop the
  // remaining paths from being restored.
  WriteFileBytes(ini(),
                 "[TForm1]\nFilenameEdit1_FileName=c:\\data[1]\\Goods.db\n"
                 "FilenameEdit5_FileName=/r/Res.db\n");
  ProgramRun run;
  EXPECT_EQ(Control<TFilenameEdit>(&run.form(), "FilenameEdit1")->text().toStdString(),
              DefaultPath("KVOR/DB/TradeDB/Goods.db"));
  EXPECT_EQ(Control<TFilenameEdit>(&run.form(), "FilenameEdit5")->text().toStdString(), "/r/Res.db");
  EXPECT_TRUE(boxes_.empty());
}

TEST_F(FormStorageGuiTest, TypedPathWithABlankIsSavedCutAndQuotedValuesGetAnExtraPair) {
  {
    ProgramRun run;
    Control<TFilenameEdit>(&run.form(), "FilenameEdit5")->setText(QString::fromStdString(dir_.file("My Result.db")));
    Control<TFilenameEdit>(&run.form(), "FilenameEdit1")->setText("'c:\\quoted.db'");
    run.close();
  }
  const std::string text = ReadFileBytes(ini());
  // The line breaks on both sides make this match a whole line, so "My Result.db" would not pass
  // for "My".
  EXPECT_NE(text.find("\nFilenameEdit5_FileName=" + dir_.file("My") + "\n"), std::string::npos);
  // The added double quotes are what a read takes off again, leaving the typed single quotes in
  // place for the second run.
  EXPECT_NE(text.find("\nFilenameEdit1_FileName=\"'c:\\quoted.db'\"\n"), std::string::npos);
  ProgramRun second;
  EXPECT_EQ(Control<TFilenameEdit>(&second.form(), "FilenameEdit1")->fileName(), "'c:\\quoted.db'");
}

TEST_F(FormStorageGuiTest, UnwritableFileShowsTheErrorAndTheWindowStillCloses) {
  std::filesystem::create_directory(ini());
  {
    ProgramRun run;
    run.close();
    EXPECT_FALSE(run.form().isVisible());
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].kind, ShownBox::Kind::kError);
    EXPECT_EQ(boxes_[0].text.toStdString(), "Unable to write to goodsfix.INI.");
  }  // the attempt at destruction fails too, without a box
  EXPECT_EQ(boxes_.size(), 1u);
  // A failed save must not leave a partly written file behind in the folder.
  EXPECT_TRUE(std::filesystem::is_empty(ini()));
}

TEST_F(FormStorageGuiTest, HandEditedFileKeepsItsOtherSectionsAndKeys) {
  // The NormPos under [Other] must not be taken for the window's own, and Mine is a key the window
  // doesn't know. New keys belong after Mine and before the blank line that opens the tail.
  const std::string head = "; kept\n[Other]\nNormPos=1,2,3,4\n\n[TForm1]\nMine=1\n";
  const std::string tail = "\n[Tail]\nX=y\n";
  WriteFileBytes(ini(), head + tail);
  {
    ProgramRun run;
    run.close();
  }
  const std::string text = ReadFileBytes(ini());
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(Key("FormVersion"), "0");
}

TEST_F(FormStorageGuiTest, WindowDestroyedWithoutClosingSavesVisibleOne) {
  { ProgramRun run; }
  // Destruction alone triggers the save here, with the window still showing; after a close the
  // value is 0.
  EXPECT_EQ(Key("Visible"), "1");
}

// Destruction saves nothing unless the window was shown, so merely building one leaves no file.
TEST_F(FormStorageGuiTest, WindowNeverShownSavesNothing) {
  { TForm1 form(kIni); }
  EXPECT_FALSE(std::filesystem::exists(ini()));
}

}  // namespace
}  // namespace goodsfix::app
