// The window's fixed layout, shared by both windows: caption, client size,
// every control's place, text and font at 96 pixels per inch, the tab
// order and the warning colours. Texts are UTF-8 (u8 literals), whatever
// code page the rest of the program is compiled for.
#pragma once

#include <array>
#include <span>
#include <string_view>

namespace goodsfix::app {

enum class ControlKind { kLabel, kPathField, kButton };
enum class FontKind { kWindow, kButton1, kWarning };

struct LayoutControl {
  std::string_view name;  // "Label1", "FilenameEdit1", ...
  ControlKind kind;
  int left, top, width, height;
  std::u8string_view text;
  FontKind font;
};

inline constexpr std::u8string_view kCaption = u8"Программа для восстановления таблицы Goods.db";
inline constexpr int kClientWidth = 513;
inline constexpr int kClientHeight = 372;

// Font heights in pixels at 96 pixels per inch: the window font (regular,
// "MS Sans Serif"), Button1's (bold) and the warnings' (bold, red).
inline constexpr int kWindowFontHeight = 13;
inline constexpr int kButton1FontHeight = 19;
inline constexpr int kWarningFontHeight = 16;
int FontHeight(FontKind font);
bool IsBold(FontKind font);

// The path field's browse button inside its right end, and its picture.
inline constexpr int kBrowseButtonWidth = 21;
inline constexpr int kFolderPictureWidth = 14;
inline constexpr int kFolderPictureHeight = 12;

// Timer1's interval.
inline constexpr int kBlinkIntervalMs = 500;
// The warning colours as the system encodes them: blue-green-red.
inline constexpr unsigned kRedBgr = 0x0000FF;
inline constexpr unsigned kWhiteBgr = 0xFFFFFF;

// Every control of the layout, in creation order.
std::span<const LayoutControl> Layout();
// The control named name; throws std::out_of_range for an unknown name.
const LayoutControl& LayoutOf(std::string_view name);

// The controls that take the focus, in tab order.
inline constexpr std::array<std::string_view, 7> kTabOrder = {
    "Button1", "FilenameEdit1", "FilenameEdit4", "FilenameEdit5",
    "Button2", "Button3",       "Button4"};

}  // namespace goodsfix::app
