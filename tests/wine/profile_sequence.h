// One fixed sequence of profile-file reads and writes, run once through our
// own profile layer and once, in a Windows program under Wine, through the
// system's private-profile functions; both must leave the same file.
#pragma once

#include <string>

namespace goodsfix::testing {

// Runs the sequence against the profile file at path (which must not exist
// yet) and returns a transcript: one line per step with what the read gave
// or whether the write succeeded.
std::string RunProfileSequence(const std::string& path);

}  // namespace goodsfix::testing
