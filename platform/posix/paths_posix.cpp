/*
 * Defines the folder separator as '/' and the matching character test.
 */
#include "platform/paths.h"

namespace goodsfix::platform {

const char kFolderSeparator = '/';

bool IsFolderSeparator(char c) { return c == '/'; }

}  // namespace goodsfix::platform
