// A table reader seen by the INSERT: its chain, then the records outside
// the chain (orphans), each with the file offset it was read from.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "tables/engine/table_reader.h"
#include "tables/format/data_block.h"

namespace goodsfix::engine {

// A record copied out of a reader.
struct HeldRecord {
  std::vector<std::uint8_t> bytes;
  std::uint64_t offset = 0;  // in its table file
  bool displaced = false;    // taken out of the chain to be merged by key
};

inline format::Bytes View(const HeldRecord& r) { return format::Bytes(r.bytes.data(), r.bytes.size()); }

inline std::uint64_t RecordOffset(const format::TableHeader& h, const RecordOrigin& origin) {
  return format::BlockOffset(h.headerSize, h.blockSize(), origin.block) + format::kBlockHeaderSize +
         static_cast<std::uint64_t>(origin.slot) * h.recordSize;
}

class AppendCursor {
 public:
  explicit AppendCursor(TableReader& reader) : reader_(reader) {}

  bool nextChain(HeldRecord* out) {
    format::Bytes view;
    if (!nextChainView(&view, &out->offset)) return false;
    out->bytes.assign(view.begin(), view.end());
    out->displaced = false;
    return true;
  }

  // The same without a copy: view stays valid until the next call.
  bool nextChainView(format::Bytes* out, std::uint64_t* offset) {
    if (!inChain_) return false;
    RecordView view;
    if (!reader_.next(&view)) {
      inChain_ = false;
      return false;
    }
    if (view.origin.source == RecordSource::kChain) {
      *out = view.bytes;
      *offset = RecordOffset(reader_.header(), view.origin);
      ++chainOrdinal_;
      return true;
    }
    inChain_ = false;
    pending_ = true;
    firstOrphan_ = {{view.bytes.begin(), view.bytes.end()}, RecordOffset(reader_.header(), view.origin), false};
    return false;
  }

  // REQUIRES: nextChain() has returned false.
  bool nextOrphan(HeldRecord* out) {
    if (pending_) {
      pending_ = false;
      *out = std::move(firstOrphan_);
      return true;
    }
    RecordView view;
    if (!reader_.next(&view)) return false;
    *out = {{view.bytes.begin(), view.bytes.end()}, RecordOffset(reader_.header(), view.origin), false};
    return true;
  }

  // Chain records handed out since the last rewind; the last one's is
  // chainOrdinal() - 1.
  std::uint64_t chainOrdinal() const { return chainOrdinal_; }

  void rewind() {
    reader_.rewind();
    inChain_ = true;
    pending_ = false;
    chainOrdinal_ = 0;
  }

 private:
  TableReader& reader_;
  bool inChain_ = true;
  bool pending_ = false;
  HeldRecord firstOrphan_;
  std::uint64_t chainOrdinal_ = 0;
};

}  // namespace goodsfix::engine
