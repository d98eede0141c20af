// The window's tests where its frame matters: under a private X server with
// a window manager, at the density GOODSFIX_FRAME_DPI gives (96 when unset).
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "app/qt/app_title.h"
#include "app/qt/application.h"
#include "tests/frame/frame_env.h"
#include "tests/frame/x_session.h"

namespace goodsfix::testing {

std::string FrameSkipReason;

int FrameDotsPerInch() {
  const QByteArray dpi = qgetenv("GOODSFIX_FRAME_DPI");
  return dpi.isEmpty() ? 96 : dpi.toInt();
}

}  // namespace goodsfix::testing

int main(int argc, char** argv) {
  using goodsfix::testing::FrameSkipReason;
  ::testing::InitGoogleTest(&argc, argv);
  QTemporaryDir home;
  QDir(home.path()).mkdir("runtime");
  QFile::setPermissions(home.path() + "/runtime",
                        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path() + "/runtime"));
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));
  qputenv("HOME", QFile::encodeName(home.path()));  // openbox's own settings too
  QDir(home.path()).mkpath("wine/drive_c");
  qputenv("WINEPREFIX", QFile::encodeName(home.path() + "/wine"));
  goodsfix::testing::XSession session(1024, 768, goodsfix::testing::FrameDotsPerInch());
  if (!session.running()) {
    // Nothing to show a window on: every test says why and skips.
    FrameSkipReason = session.why();
    qputenv("QT_QPA_PLATFORM", "offscreen");
  } else {
    qputenv("QT_QPA_PLATFORM", "xcb");
  }
  goodsfix::app::DrawInScreenPixels();
  int result = 0;
  {
    QApplication app(argc, argv);
    goodsfix::app::SetApplicationTitle(
        goodsfix::app::ApplicationTitleFromPath(QApplication::applicationFilePath()));
    result = RUN_ALL_TESTS();
  }
  return result;
}
