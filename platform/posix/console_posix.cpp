#include "platform/console.h"

namespace goodsfix::platform {

// A POSIX terminal takes the locale's encoding, which the texts are in.
void UseSystemCodePageForConsole() noexcept {}

}  // namespace goodsfix::platform
