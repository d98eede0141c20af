// goodsfix.exe: the window that rescues a Goods.db whose header is damaged.
// Reads no command line; always ends with exit code 0.
#include "platform/win32/windows_api.h"

#include <commctrl.h>

#include "app/rules/program_names.h"
#include "app/win32/application.h"
#include "app/win32/unit1.h"
#include "tables/engine_shutdown.h"

namespace {

std::string ProgramPathAnsi() {
  std::string path(MAX_PATH, '\0');
  for (;;) {
    const DWORD n = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) return path.substr(0, n);
    path.resize(path.size() * 2);
  }
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  using namespace goodsfix::app;
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  Application application(instance);
  {
    TForm1 form(application, IniFileName(ProgramPathAnsi()));
    application.setMainWindow(form.handle());
    form.quitOnDestroy(true);
    form.Show();
    application.run();
    application.setMainWindow(nullptr);
  }  // the window and its components go first, then the engine
  goodsfix::ShutdownEngine();
  return 0;
}
