/*
 * Holds the window's controls as one constant table at design scale and answers lookups on it. A
 * caller takes the whole list from Layout or one row from LayoutOf, then turns the row's font kind
 * into a height and a weight with FontHeight and IsBold. The table has static storage, so the span
 * and references handed out stay valid while the program runs.
 */
#include "app/rules/layout.h"

#include <stdexcept>
#include <string>

namespace goodsfix::app {

namespace {

using K = ControlKind;
using F = FontKind;

// The names are the keys LayoutOf searches for and kTabOrder repeats, so a rename must reach both.
// Three sentences run over two labels each, such as Label6 and Label7, and have to be edited as
// pairs.
constexpr LayoutControl kControls[] = {
    {"Label1", K::kLabel, 16, 16, 298, 16, u8"Укажите имя поврежденного файла Goods.db", F::kWindow},
    {"FilenameEdit1", K::kPathField, 16, 32, 400, 24, u8"c:\\KVOR\\DB\\TradeDB\\Goods.db",
     F::kWindow},
    {"Button2", K::kButton, 424, 30, 75, 25, u8"Тест", F::kWindow},
    {"Label2", K::kLabel, 16, 72, 322, 16, u8"Укажите имя НЕ поврежденного файла Goods.db",
     F::kWindow},
    {"FilenameEdit4", K::kPathField, 16, 88, 400, 24, u8"c:\\KVOR\\DB\\TradeDB\\Office\\Goods.db",
     F::kWindow},
    {"Button3", K::kButton, 424, 88, 75, 25, u8"Тест", F::kWindow},
    {"Label3", K::kLabel, 16, 128, 425, 16,
     u8"Укажите как будет называться восстановленный файл Goods.db", F::kWindow},
    {"FilenameEdit5", K::kPathField, 16, 144, 400, 24, u8"c:\\KVOR\\DB\\TradeDB\\GoodsRes.db",
     F::kWindow},
    {"Button4", K::kButton, 424, 143, 75, 25, u8"Тест", F::kWindow},
    {"Label6", K::kLabel, 16, 173, 403, 16,
     u8"Внимание! Перед использованием этой программы сделайте", F::kWindow},
    {"Label7", K::kLabel, 16, 189, 230, 16, u8"резервную копию файла Goods.db!", F::kWindow},
    {"Label8", K::kLabel, 16, 221, 438, 16,
     u8"После нажатия ВОССТАНОВИТЬ протестируйте восстановленный", F::kWindow},
    {"Label9", K::kLabel, 16, 241, 393, 16,
     u8"файл GoodsRes.db и вручную переименуйте его в Goods.db", F::kWindow},
    {"Button1", K::kButton, 104, 276, 257, 25, u8"Восстановить", F::kButton1},
    {"Label4", K::kLabel, 8, 322, 400, 20, u8"Для того, чтобы не допустить появление этой",
     F::kWarning},
    {"Label5", K::kLabel, 8, 346, 471, 20, u8"проблемы в будущем, обновите Тарвел до 9й версии!",
     F::kWarning},
};

}  // namespace

int FontHeight(FontKind font) {
  switch (font) {
    case FontKind::kButton1: return kButton1FontHeight;
    case FontKind::kWarning: return kWarningFontHeight;
    case FontKind::kWindow: break;
  }
  return kWindowFontHeight;
}

// A font kind added later counts as bold unless this test is changed too.
bool IsBold(FontKind font) { return font != FontKind::kWindow; }

std::span<const LayoutControl> Layout() { return kControls; }

const LayoutControl& LayoutOf(std::string_view name) {
  // The scan returns the first match, so a second row with the same name would never be found.
  for (const LayoutControl& c : kControls)
    if (c.name == name) return c;
  throw std::out_of_range("no control " + std::string(name) + " in the layout");
}

}  // namespace goodsfix::app
