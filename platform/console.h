// The console pxtool writes to.
#pragma once

namespace goodsfix::platform {

// Makes the console show text in the system's code page, the one the
// program's messages and paths are in. On Windows a console starts in the
// OEM code page (866 for Russian), which would garble ANSI (1251) text.
// Does nothing elsewhere, or when the output is not a console.
void UseSystemCodePageForConsole() noexcept;

}  // namespace goodsfix::platform
