#include "platform/win32/windows_api.h"

#include "platform/console.h"
#include "platform/files.h"

namespace goodsfix::platform {

void UseSystemCodePageForConsole() noexcept {
  // Fails harmlessly when there is no console (output redirected to a file
  // keeps the bytes as they are).
  SetConsoleOutputCP(GetACP());
}

bool IsTerminal(StandardStream stream) noexcept {
  const HANDLE handle =
      GetStdHandle(stream == StandardStream::kOutput ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

void WriteStandardOutput(const void* data, std::size_t n) {
  const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    const DWORD chunk = n > 0x10000000u ? 0x10000000u : static_cast<DWORD>(n);
    DWORD written = 0;
    if (!WriteFile(handle, p, chunk, &written, nullptr) || written == 0)
      throw SystemError(static_cast<int>(GetLastError()), "write", "standard output");
    p += written;
    n -= written;
  }
}

}  // namespace goodsfix::platform
