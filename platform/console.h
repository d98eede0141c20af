// The console pxtool writes to.
#pragma once

#include <cstddef>

namespace goodsfix::platform {

// Makes the console show text in the system's code page, the one the
// program's messages and paths are in. On Windows a console starts in the
// OEM code page (866 for Russian), which would garble ANSI (1251) text.
// Does nothing elsewhere, or when the output is not a console.
void UseSystemCodePageForConsole() noexcept;

enum class StandardStream { kOutput, kError };

// True when the stream goes to a terminal (a console on Windows), not to a
// file or a pipe.
bool IsTerminal(StandardStream stream) noexcept;

// Writes all n bytes to standard output exactly as given, with no line-end
// translation. Throws SystemError.
void WriteStandardOutput(const void* data, std::size_t n);

}  // namespace goodsfix::platform
