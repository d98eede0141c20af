/*
 * Follows the engine's read progress from construction to destruction. The constructor registers
 * show() as the listener, which holds a pointer to this object; show() redraws when the whole
 * percentage changes, and erase() blanks the line.
 */
#include "cli/progress_line.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "platform/console.h"

namespace goodsfix::cli {

namespace {

// The end of a long path, so that the line fits a terminal's width.
std::string ShortPath(const std::string& path) {
  constexpr std::size_t kLongest = 40;
  // A path of 50 characters keeps its last 37 behind the dots, 40 in all.
  return path.size() <= kLongest ? path : "..." + path.substr(path.size() - (kLongest - 3));
}

}  // namespace

ProgressLine::ProgressLine(When when) {
  using platform::StandardStream;
  active_ = platform::IsTerminal(StandardStream::kError) &&
            (when == kOnTerminal || !platform::IsTerminal(StandardStream::kOutput));
  if (active_) engine::SetReadProgressListener([this](const engine::ReadProgress& p) { show(p); });
}

ProgressLine::~ProgressLine() {
  if (!active_) return;
  // Taken off first, so no later read calls into a destroyed object.
  engine::SetReadProgressListener({});
  erase();
}

void ProgressLine::show(const engine::ReadProgress& p) {
  if (p.fileLength <= kMinTableBytes) return;
  if (p.finished) {
    erase();
    return;
  }
  const int percent = static_cast<int>(p.bytesRead * 100 / p.fileLength);
  if (percent == shownPercent_) return;
  shownPercent_ = percent;
  char line[64];
  std::snprintf(line, sizeof line, ": %3d%% read, %llu records", percent,
                static_cast<unsigned long long>(p.records));
  const std::string text = ShortPath(p.path) + line;
  // Through std::cerr, which reaches a Windows console as its own text.
  std::cerr << '\r' << text;
  // Blanks cover what a longer line left behind. shownWidth_ stays at the widest text since the
  // last erase, so erase() clears it all.
  if (text.size() < shownWidth_) std::cerr << std::string(shownWidth_ - text.size(), ' ') << '\r' << text;
  else shownWidth_ = text.size();
  std::cerr.flush();
}

void ProgressLine::erase() {
  if (shownWidth_ == 0) return;
  std::cerr << '\r' << std::string(shownWidth_, ' ') << '\r';
  std::cerr.flush();
  shownWidth_ = 0;
  shownPercent_ = -1;
}

}  // namespace goodsfix::cli
