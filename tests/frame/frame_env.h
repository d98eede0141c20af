// What the frame tests' main set up.
#pragma once

#include <string>

namespace goodsfix::testing {

// Why the frame tests cannot run (no X server or window manager); empty
// when they can.
extern std::string FrameSkipReason;

// The density the X server announces (Xft.dpi).
int FrameDotsPerInch();

}  // namespace goodsfix::testing
