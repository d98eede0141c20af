// The path field's small open-folder picture, as both windows draw it:
// 14 x 12 pixels, one letter a pixel; 'm' (magenta) is transparent.
#pragma once

namespace goodsfix::app {

inline constexpr const char* kFolderRows[12] = {
    "mmmmmmmmmmmmmm",
    "mkkkkmmmmmmmmm",
    "kyyyykmmmmmmmm",
    "kyyyyykkkkkkkm",
    "kyykkkkkkkkkkk",
    "kykwwwwwwwwwwk",
    "kkwwwwwwwwwwkm",
    "kkwwwwwwwwwwkm",
    "kwwwwwwwwwwkmm",
    "kwwwwwwwwwwkmm",
    "kkkkkkkkkkkmmm",
    "mmmmmmmmmmmmmm",
};

// A pixel's colour as red-green-blue (0xRRGGBB); the transparent magenta
// for 'm' and anything unknown.
constexpr unsigned FolderPixelRgb(char c) {
  switch (c) {
    case 'k': return 0x000000;
    case 'y': return 0xFFFF00;
    case 'w': return 0xC0C000;
    default: return 0xFF00FF;
  }
}
inline constexpr unsigned kTransparentRgb = 0xFF00FF;

}  // namespace goodsfix::app
