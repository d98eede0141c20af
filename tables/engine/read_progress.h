// How far the table readers have got, for a front end that shows progress
// of long work (pxtool prints a line on a terminal).
//
// Every TableReader reports to the one listener installed, whatever
// created it (a dump, the source of an INSERT, a check): at most once per
// kReadProgressStep bytes of blocks read, and once when it has read the
// whole table. The listener runs on the reading thread, inside next(); it
// must not throw.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace goodsfix::engine {

struct ReadProgress {
  const std::string& path;     // the table being read
  std::uint64_t fileLength;    // its length in bytes
  std::uint64_t bytesRead;     // header and blocks read so far, each once
  std::uint64_t records;       // records taken so far
  bool finished;               // the whole table has been read
};

using ReadProgressListener = std::function<void(const ReadProgress&)>;

inline constexpr std::uint64_t kReadProgressStep = 1u << 20;

// Installs listener (an empty one removes it).
void SetReadProgressListener(ReadProgressListener listener);
// Called by the readers.
void ReportReadProgress(const ReadProgress& progress) noexcept;
bool ReadProgressWanted() noexcept;

}  // namespace goodsfix::engine
