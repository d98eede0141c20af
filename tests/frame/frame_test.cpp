// The window under a real window manager: where its frame goes on the first
// run, after a change of density, after a move, from a place no screen
// shows and from the maximised state, run after run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <cmath>
#include <memory>
#include <string>

#include "app/qt/filename_edit.h"
#include "app/qt/message_boxes.h"
#include "app/rules/placement.h"
#include "app/qt/screen_metrics.h"
#include "app/qt/unit1.h"
#include "platform/profile.h"
#include "tests/frame/frame_env.h"
#include "tests/gui/gui_support.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace goodsfix::app {
namespace {

using goodsfix::testing::Control;
using goodsfix::testing::FrameDotsPerInch;
using goodsfix::testing::FrameSkipReason;
using goodsfix::testing::TempDir;
using goodsfix::testing::WaitFor;
using goodsfix::testing::WriteFileBytes;

const WinRect kScreen{0, 0, 1024, 768};

std::string Numbers(const WinRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
         "," + std::to_string(r.bottom);
}

// The frame in screen pixels, as Qt reports it (logical pixels times the
// device pixel ratio).
WinRect ScreenFrame(const QWidget& form) {
  const QRect f = form.frameGeometry();
  const double ratio = form.devicePixelRatioF();
  auto px = [ratio](int v) { return static_cast<int>(std::lround(v * ratio)); };
  return {px(f.x()), px(f.y()), px(f.x() + f.width()), px(f.y() + f.height())};
}

bool Contains(const WinRect& outer, const WinRect& inner) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FrameSkipReason.empty()) GTEST_SKIP() << "no X server to test on: " << FrameSkipReason;
    SetMessageBoxHook([this](const ShownBox& box) { errors_.push_back(box.text.toStdString()); });
  }
  void TearDown() override {
    SetMessageBoxHook(nullptr);
    EXPECT_TRUE(errors_.empty()) << errors_.front();
  }

  // One start of the program: the window shown, framed by the window
  // manager and settled.
  std::unique_ptr<TForm1> Start() {
    auto form = std::make_unique<TForm1>(ini_);
    form->show();
    EXPECT_TRUE(WaitFor([&form] {
      return form->isVisible() && form->frameGeometry() != form->geometry();
    })) << "the window manager framed the window";
    WaitFor([] { return false; });  // let late moves of the window manager arrive
    return form;
  }
  // The user closes the window: the settings are saved.
  static void Close(std::unique_ptr<TForm1>& form) {
    form->close();
    form.reset();
  }

  std::string Key(const std::string& key) const {
    return platform::ReadProfileString(ini_, "TForm1", key, "<absent>");
  }

  TempDir dir_;
  std::string ini_ = dir_.file("goodsfix.INI");
  std::vector<std::string> errors_;
};

TEST_F(FrameTest, FirstRunCentresTheFrameToThePixel) {
  auto form = Start();
  const WinRect frame = ScreenFrame(*form);
  EXPECT_GT(frame.height(), ToScreen(form->geometry()).height()) << "a caption bar";
  EXPECT_EQ(frame, CentredFrame(kScreen, frame.width(), frame.height())) << Numbers(frame);
}

TEST_F(FrameTest, MessageBoxesAreCentredWithTheirFrames) {
  for (auto& box : {MakeInformationDialog(QStringLiteral("Готово")), MakeErrorBox("Сбой")}) {
    box->show();
    ASSERT_TRUE(WaitFor([&box] { return box->frameGeometry() != box->geometry(); }));
    WaitFor([] { return false; });
    const WinRect frame = ScreenFrame(*box);
    EXPECT_EQ(frame, CentredFrame(kScreen, frame.width(), frame.height())) << Numbers(frame);
  }
}

// A file written at 96 pixels per inch, read back on a screen of another
// density: the window is centred and whole; the paths still come back.
TEST_F(FrameTest, SettingsFrom96PixelsPerInchAreCentredAtAnotherDensity) {
  WriteFileBytes(ini_,
                 "[TForm1]\r\nFormVersion=0\r\nFlags=0\r\nShowCmd=1\r\nPixelsPerInch=96\r\n"
                 "MinMaxPos(1024x768)=-1,-1,-1,-1\r\nMinMaxPos=-1,-1,-1,-1\r\n"
                 "NormPos(1024x768)=301,245,816,639\r\nNormPos=301,245,816,639\r\n"
                 "Visible=0\r\nFilenameEdit1_FileName=/data/Goods.db\r\n");
  auto form = Start();
  const WinRect frame = ScreenFrame(*form);
  EXPECT_TRUE(Contains(kScreen, frame)) << Numbers(frame);
  if (FrameDotsPerInch() == 96) {
    EXPECT_EQ(frame.left, 301);
    EXPECT_EQ(frame.top, 245);
  } else {
    EXPECT_EQ(frame, CentredFrame(kScreen, frame.width(), frame.height())) << Numbers(frame);
    EXPECT_GT(ToScreen(form->geometry()).width(), 513) << "the layout scaled up";
  }
  EXPECT_EQ(Control<TFilenameEdit>(form.get(), "FilenameEdit1")->text().toStdString(),
            "/data/Goods.db");
  const QByteArray shot = qgetenv("GOODSFIX_SCREENSHOT");
  if (!shot.isEmpty()) {
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(shot)));
  }
}

TEST_F(FrameTest, MovedWindowIsStoredInScreenPixels) {
  auto form = Start();
  const QPoint target(FromScreenPixels(300, form->devicePixelRatioF()),
                      FromScreenPixels(200, form->devicePixelRatioF()));
  form->move(target);
  ASSERT_TRUE(WaitFor([&] { return form->frameGeometry().topLeft() == target; }));
  const WinRect frame = ScreenFrame(*form);
  Close(form);
  EXPECT_EQ(Key("NormPos(1024x768)"), Numbers(frame)) << "the screen's size in screen pixels";
  EXPECT_EQ(Key("NormPos"), Numbers(frame));
  EXPECT_EQ(Key("PixelsPerInch"), std::to_string(FrameDotsPerInch()));
  EXPECT_NEAR(frame.left, 300, 1);
  EXPECT_NEAR(frame.top, 200, 1);
}

// A place no screen shows: the whole frame comes back on the work area, and
// stays exactly there run after run.
TEST_F(FrameTest, PlaceOffEveryScreenComesBackWholeAndStays) {
  WriteFileBytes(ini_, "[TForm1]\nPixelsPerInch=" + std::to_string(FrameDotsPerInch()) +
                           "\nNormPos=5000,9000,5515,9393\n");
  WinRect previous{};
  for (int run = 1; run <= 3; ++run) {
    auto form = Start();
    const WinRect frame = ScreenFrame(*form);
    EXPECT_TRUE(Contains(WorkAreas().front(), frame)) << "run " << run << ": " << Numbers(frame);
    if (run > 1) {
      EXPECT_EQ(frame, previous) << "run " << run;
    }
    previous = frame;
    Close(form);
  }
}

// A maximised window saves the normal place it goes back to; a start in the
// maximised state must not move that place, however often it is repeated.
TEST_F(FrameTest, MaximisedStartsKeepTheNormalPlace) {
  WriteFileBytes(ini_, "[TForm1]\nShowCmd=3\nPixelsPerInch=" +
                           std::to_string(FrameDotsPerInch()) + "\nNormPos=100,80,615,473\n");
  for (int run = 1; run <= 3; ++run) {
    auto form = Start();
    Close(form);
    const std::string norm = Key("NormPos");
    EXPECT_EQ(norm.substr(0, norm.find(',', norm.find(',') + 1)), "100,80") << "run " << run;
    EXPECT_EQ(Key("ShowCmd"), "3") << "run " << run;
  }
}

}  // namespace
}  // namespace goodsfix::app
