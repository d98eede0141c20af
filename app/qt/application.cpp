/*
 * Sets up the application and wraps event delivery in RunGuarded, so an exception from a handler
 * ends in the error box instead of leaving the event loop.
 */
#include "app/qt/application.h"

#include <QLibraryInfo>
#include <QTranslator>

#include "app/qt/app_title.h"
#include "app/qt/message_boxes.h"
#include "app/qt/pictures.h"
#include "app/qt/russian_dialog.h"

namespace goodsfix::app {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
  SetApplicationTitle(ApplicationTitleFromPath(applicationFilePath()));
  setWindowIcon(ProgramIcon());
  InstallRussianQtTexts(*this);
}

bool Application::notify(QObject* receiver, QEvent* event) {
  // Stays true when the handler throws, so Qt treats that event as handled.
  bool handled = true;
  RunGuarded([&] { handled = QApplication::notify(receiver, event); });
  return handled;
}

void DrawInScreenPixels() {
  // A variable that is already set, even to an empty string, is left alone.
  if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING")) {
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  }
}

void InstallRussianQtTexts(QCoreApplication& app) {
  // app owns the translator; a failed load deletes it at once.
  auto* translator = new QTranslator(&app);
  if (translator->load(QStringLiteral("qtbase_ru"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(translator);
  else
    delete translator;
  InstallMissingRussianTexts(app);
}

}  // namespace goodsfix::app
