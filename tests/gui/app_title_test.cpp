// The application title, taken from the program file's name.
#include <gtest/gtest.h>

#include "app/qt/app_title.h"

namespace goodsfix::app {
namespace {

TEST(ProgramNamesTest, ApplicationTitle) {
  const struct {
    const char* program;
    const char* title;
  } cases[] = {
      {"/usr/bin/goodsfix", "goodsfix"},
      {"D:\\Tools\\ABCTool.EXE", "Abctool"},
      {"/opt/x/GOODS.FIX.exe", "Goods"},
      {"/opt/x/ФИКС", "Фикс"},
      {"/opt/x/.hidden", ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ApplicationTitleFromPath(QString::fromUtf8(c.program)), QString::fromUtf8(c.title))
        << c.program;
}

}  // namespace
}  // namespace goodsfix::app
