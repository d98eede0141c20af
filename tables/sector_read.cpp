/*
 * Reads a range in one call and falls back to single sectors only if that call fails, recording
 * the gaps as runs that UnreadBytesIn can later measure against a range.
 */
#include "tables/sector_read.h"

#include <algorithm>

namespace goodsfix {

namespace {

// Only the last run is checked, so joining relies on ascending offsets.
void Note(std::vector<UnreadRun>& unread, std::uint64_t at, std::uint64_t length, const std::string& reason) {
  if (!unread.empty() && unread.back().offset + unread.back().length == at && unread.back().reason == reason)
    unread.back().length += length;
  else
    unread.push_back({at, length, reason});
}

}  // namespace

std::size_t ReadSectorBySector(platform::File& file, std::uint64_t offset, std::uint8_t* out, std::size_t n,
                               std::vector<UnreadRun>& unread) {
  try {
    return file.readAt(offset, out, n);
  } catch (const platform::SystemError&) {
    // Read again below, a sector at a time.
  }
  std::size_t done = 0;
  while (done < n) {
    const std::uint64_t at = offset + done;
    // The first piece ends at a sector boundary of the file: from offset 1000 it is 24 bytes, then
    // 512 each.
    const auto piece =
        static_cast<std::size_t>(std::min<std::uint64_t>(kDiskSectorSize - at % kDiskSectorSize, n - done));
    try {
      const std::size_t got = file.readAt(at, out + done, piece);
      done += got;
      if (got < piece) break;  // the end of the file
    } catch (const platform::SystemError& e) {
      std::fill(out + done, out + done + piece, std::uint8_t{0});
      Note(unread, at, piece, e.systemText());
      // Zeroed bytes count as read, so later data keeps its place in out.
      done += piece;
    }
  }
  return done;
}

std::uint64_t UnreadBytesIn(const std::vector<UnreadRun>& runs, std::uint64_t offset, std::uint64_t n) {
  std::uint64_t bytes = 0;
  for (const UnreadRun& r : runs) {
    // A run of 1024 to 1536 overlaps a range of 1500 to 1600 by 36 bytes.
    const std::uint64_t from = std::max(r.offset, offset);
    const std::uint64_t to = std::min(r.offset + r.length, offset + n);
    if (from < to) bytes += to - from;
  }
  return bytes;
}

}  // namespace goodsfix
