// The program's pictures, drawn in code: the program icon and the path
// field's small open-folder picture.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace goodsfix::app {

// 14 x 12, drawn on magenta, which is made transparent.
QPixmap FolderPicture();
QIcon ProgramIcon();

}  // namespace goodsfix::app
