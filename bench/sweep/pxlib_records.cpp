/*
 * Reads every record of a table through pxlib into memory, collecting pxlib's messages on the way.
 * A table that cannot be opened comes back with opened false and no records.
 */
#include "bench/sweep/pxlib_records.h"

extern "C" {
#include <paradox.h>
}

namespace goodsfix::sweep {

namespace {

void CollectError(pxdoc_t*, int, const char* message, void* data) {
  static_cast<std::vector<std::string>*>(data)->push_back(message);
}

struct Booted {
  Booted() { PX_boot(); }
};

}  // namespace

PxlibRead PxlibRecords(const std::string& path) {
  static const Booted booted;
  PxlibRead read;
  pxdoc_t* doc = PX_new3(CollectError, nullptr, nullptr, nullptr, &read.errors);
  if (doc == nullptr) return read;
  read.opened = PX_open_file(doc, path.c_str()) == 0;
  if (read.opened) {
    read.recordSize = static_cast<std::size_t>(doc->px_head->px_recordsize);
    const int n = PX_get_num_records(doc);
    std::vector<std::uint8_t> buffer(read.recordSize);
    for (int i = 0; i < n; ++i) {
      // A failed read ends the loop but keeps the records before it, so a caller sees the gap as a
      // smaller count and a message.
      if (PX_get_record(doc, i, reinterpret_cast<char*>(buffer.data())) == nullptr) {
        read.errors.push_back("record " + std::to_string(i + 1) + " of " + std::to_string(n) + " cannot be read");
        break;
      }
      read.records.push_back(buffer);
    }
    PX_close(doc);
  }
  PX_delete(doc);
  return read;
}

}  // namespace goodsfix::sweep
