// The settings file on Windows: named without a folder, it is kept by the
// system's profile functions in the Windows directory.
#ifdef _WIN32

#include <gtest/gtest.h>

#include "platform/win32/windows_api.h"

#include <string>

#include "app/rules/form_settings.h"
#include "platform/files.h"
#include "tests/support/samples.h"

namespace goodsfix::app {
namespace {

// Stands in for the form's window with fixed answers. applyPlacement takes over only the normal
// rectangle and setState does nothing, so the show command stays normal and the rectangle
// 380,313,899,711 comes out of save the same on any screen.
class StillWindow : public StoredWindow {
 public:
  WindowPlacement placement() const override { return placement_; }
  ScreenInfo screen() const override { return {1280, 1024, 96}; }
  std::vector<WinRect> workAreas() const override { return {{0, 0, 1280, 1024}}; }
  void applyPlacement(const WindowPlacement& placement) override {
    placement_.normalPosition = placement.normalPosition;
  }
  void setState(WindowState) override {}
  // The expected text has -3,-3 in MinMaxPos while placement_ starts at -1,-1, so the parking must
  // come before save reads the placement it writes.
  void parkMaximizedPosition() override { placement_.maxPosition = {-3, -3}; }

  WindowPlacement placement_{0, kShowNormal, {-1, -1}, {-1, -1}, {380, 313, 899, 711}};
};

std::string WindowsDirectory() {
  char buffer[MAX_PATH];
  // The returned length leaves out the closing zero, so it is the exact length of the string.
  const UINT length = ::GetWindowsDirectoryA(buffer, MAX_PATH);
  return std::string(buffer, length);
}

TEST(SettingsWin32Test, SaveWritesTheTwelveKeysInOrderIntoTheWindowsDirectory) {
  const std::string name = "GFSET" + std::to_string(::GetCurrentProcessId()) + ".INI";
  const std::string where = WindowsDirectory() + "\\" + name;
  // Process ids come round again; a file left under the same name could add its old keys to the
  // exact text compared below.
  platform::DeleteFileQuietly(where);
  std::string paths[3] = {"c:\\KVOR\\DB\\TradeDB\\Goods.db",
                          "c:\\KVOR\\DB\\TradeDB\\Office\\Goods.db", ""};
  std::vector<StoredPath> stored;
  const char* components[3] = {"FilenameEdit1", "FilenameEdit4", "FilenameEdit5"};
  for (int i = 0; i < 3; ++i) {
    // The closures copy this pointer into paths, so paths must outlive both FormSettings objects
    // that use stored.
    std::string* field = &paths[i];
    stored.push_back({components[i], [field] { return *field; },
                      [field](const std::string& value) { *field = value; }});
  }
  StillWindow window;
  {
    FormSettings settings(name, stored);
    settings.restore(window);
    // The profile functions strip one outer pair of quotes when reading, so a value with quotes of
    // its own has to be stored inside a second pair.
    paths[2] = "\"c:\\quoted.db\"";  // typed by the user
    settings.save(window);
  }
  std::string text;
  ASSERT_NO_THROW(text = testing::ReadFileBytes(where)) << where;
  EXPECT_EQ(text,
            "[TForm1]\r\n"
            "FormVersion=0\r\n"
            "Flags=0\r\n"
            "ShowCmd=1\r\n"
            "PixelsPerInch=96\r\n"
            "MinMaxPos(1280x1024)=-1,-1,-3,-3\r\n"
            "MinMaxPos=-1,-1,-3,-3\r\n"
            "NormPos(1280x1024)=380,313,899,711\r\n"
            "NormPos=380,313,899,711\r\n"
            "Visible=0\r\n"
            "FilenameEdit1_FileName=c:\\KVOR\\DB\\TradeDB\\Goods.db\r\n"
            "FilenameEdit4_FileName=c:\\KVOR\\DB\\TradeDB\\Office\\Goods.db\r\n"
            "FilenameEdit5_FileName=\"\"c:\\quoted.db\"\"\r\n");

  // The next run reads the same file back by the same bare name.
  paths[0] = paths[1] = paths[2] = "";
  FormSettings next(name, stored);
  next.restore(window);
  EXPECT_EQ(paths[0], "c:\\KVOR\\DB\\TradeDB\\Goods.db");
  EXPECT_EQ(paths[2], "\"c:\\quoted.db\"");
  EXPECT_TRUE(next.placementRestored());
  platform::DeleteFileQuietly(where);
}

}  // namespace
}  // namespace goodsfix::app

#endif  // _WIN32
