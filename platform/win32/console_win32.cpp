#include "platform/win32/windows_api.h"

#include "platform/console.h"

namespace goodsfix::platform {

void UseSystemCodePageForConsole() noexcept {
  // Fails harmlessly when there is no console (output redirected to a file
  // keeps the bytes as they are).
  SetConsoleOutputCP(GetACP());
}

}  // namespace goodsfix::platform
