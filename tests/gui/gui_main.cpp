// The window's tests run headless: a QApplication on Qt's offscreen platform
// unless QT_QPA_PLATFORM says otherwise.
#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "app/qt/app_title.h"
#include "app/qt/application.h"

namespace {

QtMessageHandler previous_handler = nullptr;

// The offscreen platform warns about every fixed-size window; nothing else
// is muted.
void DropSizeHintNotice(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (text.contains(QLatin1String("does not support propagateSizeHints()"))) return;
  if (previous_handler) previous_handler(type, context, text);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // A private runtime and settings folder, so no test touches the user's.
  QTemporaryDir home;
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    QDir(home.path()).mkdir("runtime");
    QFile::setPermissions(home.path() + "/runtime", QFile::ReadOwner | QFile::WriteOwner |
                                                        QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(home.path() + "/runtime"));
  }
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + "/config"));
  // A Wine prefix of the tests' own: the layout's defaults on drive c: are
  // shown under its drive_c, whatever prefix the machine has.
  QDir(home.path()).mkpath("wine/drive_c");
  qputenv("WINEPREFIX", QFile::encodeName(home.path() + "/wine"));
  previous_handler = qInstallMessageHandler(DropSizeHintNotice);
  goodsfix::app::DrawInScreenPixels();
  QApplication app(argc, argv);
  goodsfix::app::SetApplicationTitle(
      goodsfix::app::ApplicationTitleFromPath(QApplication::applicationFilePath()));
  goodsfix::app::InstallRussianQtTexts(app);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
