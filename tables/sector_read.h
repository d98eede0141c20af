// Reading a file whose disk will not give some of its sectors: a range
// whose read fails is read again one 512-byte sector at a time, and what the
// disk still will not give is zero bytes in what was read, noted with the
// system's words. The repair's working copy and the structure inference
// read the damaged table this way, so that one bad sector costs the block
// it lies in, not the whole repair.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/files.h"

namespace goodsfix {

inline constexpr std::size_t kDiskSectorSize = 512;

// A run of a file the system would not give, and its words.
struct UnreadRun {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::string reason;
};

// Reads up to n bytes at offset into out. When the read fails, the range is
// read again a sector at a time; a sector that still fails is zero bytes in
// out and is added to unread (joined to the run before it when they touch
// and have the same reason). Returns the bytes the file holds there: n, or
// fewer at its end. Never throws for a failed read.
std::size_t ReadSectorBySector(platform::File& file, std::uint64_t offset, std::uint8_t* out, std::size_t n,
                               std::vector<UnreadRun>& unread);

// The bytes of [offset, offset + n) that lie in the runs.
std::uint64_t UnreadBytesIn(const std::vector<UnreadRun>& runs, std::uint64_t offset, std::uint64_t n);

}  // namespace goodsfix
