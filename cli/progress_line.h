// The progress line of long commands: while a table over 50 MB is read, one
// line on standard error, rewritten in place, gives the table, the share of
// its file read and the records so far; it is erased when the table has
// been read. Shown only when standard error is a terminal: a pipe or a file
// gets nothing.
#pragma once

#include <cstdint>
#include <string>

#include "tables/engine/read_progress.h"

namespace goodsfix::cli {

class ProgressLine {
 public:
  enum When {
    kOnTerminal,              // standard error is a terminal
    kUnlessOutputIsTerminal,  // and standard output is not (a dump's records would run through it)
  };
  static constexpr std::uint64_t kMinTableBytes = 50ull * 1000 * 1000;

  explicit ProgressLine(When when = kOnTerminal);
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

 private:
  void show(const engine::ReadProgress& progress);
  void erase();

  bool active_ = false;
  std::size_t shownWidth_ = 0;  // characters on the line now
  int shownPercent_ = -1;
};

}  // namespace goodsfix::cli
