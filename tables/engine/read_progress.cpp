/*
 * Keeps the installed listener in one static object; while it is empty, reports do nothing.
 */
#include "tables/engine/read_progress.h"

#include <utility>

namespace goodsfix::engine {

namespace {

ReadProgressListener& Listener() {
  static ReadProgressListener listener;
  return listener;
}

}  // namespace

void SetReadProgressListener(ReadProgressListener listener) { Listener() = std::move(listener); }

bool ReadProgressWanted() noexcept { return static_cast<bool>(Listener()); }

// A listener that throws would end the program here, through noexcept.
void ReportReadProgress(const ReadProgress& progress) noexcept {
  if (Listener()) Listener()(progress);
}

}  // namespace goodsfix::engine
