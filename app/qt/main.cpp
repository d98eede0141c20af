// goodsfix: the window that rescues a Goods.db whose header is damaged.
// Reads no command line; always ends with exit code 0.
#include "app/qt/application.h"
#include "app/rules/program_names.h"
#include "app/qt/system_text.h"
#include "app/qt/unit1.h"
#include "tables/engine_shutdown.h"

int main(int argc, char** argv) {
  using namespace goodsfix::app;
  DrawInScreenPixels();
  Application app(argc, argv);
  {
    TForm1 form(IniFileName(ToSystem(QCoreApplication::applicationFilePath())));
    form.show();
    Application::exec();
  }  // the window and its components go first, then the engine
  goodsfix::ShutdownEngine();
  return 0;
}
