// The application object: derives the application title, carries the
// program icon and Qt's Russian texts, and sends any error that escapes an
// event handler to the error box so the window stays usable.
#pragma once

#include <QApplication>

namespace goodsfix::app {

class Application : public QApplication {
 public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

// Called before the application object exists: Qt draws in screen pixels
// and the window scales its layout for the screen's density itself, as it
// does on Windows (unless QT_ENABLE_HIGHDPI_SCALING says otherwise). Every
// position is then a screen pixel, exactly.
void DrawInScreenPixels();

// Loads Qt's own Russian texts (the file dialog's buttons and labels) into
// app, when Debian's qt6-translations-l10n provides them.
void InstallRussianQtTexts(QCoreApplication& app);

}  // namespace goodsfix::app
