#include "tables/engine/append_order.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "tables/engine/engine_error.h"
#include "tables/engine/key_order.h"

namespace goodsfix::engine {

namespace {

namespace fmt = goodsfix::format;
using Record = std::vector<std::uint8_t>;

fmt::Bytes View(const Record& r) { return fmt::Bytes(r.data(), r.size()); }

// A reader seen as its chain, then its orphans.
class Cursor {
 public:
  explicit Cursor(TableReader& reader) : reader_(reader) {}

  bool nextChain(Record* out) {
    fmt::Bytes view;
    if (!nextChainView(&view)) return false;
    out->assign(view.begin(), view.end());
    return true;
  }

  // The same without a copy: view stays valid until the next call.
  bool nextChainView(fmt::Bytes* out) {
    if (!inChain_) return false;
    RecordView view;
    if (!reader_.next(&view)) {
      inChain_ = false;
      return false;
    }
    if (view.origin.source == RecordSource::kChain) {
      *out = view.bytes;
      return true;
    }
    inChain_ = false;
    pending_ = true;
    firstOrphan_.assign(view.bytes.begin(), view.bytes.end());
    return false;
  }

  // REQUIRES: nextChain() has returned false.
  bool nextOrphan(Record* out) {
    if (pending_) {
      pending_ = false;
      *out = std::move(firstOrphan_);
      return true;
    }
    RecordView view;
    if (!reader_.next(&view)) return false;
    out->assign(view.bytes.begin(), view.bytes.end());
    return true;
  }

  void rewind() {
    reader_.rewind();
    inChain_ = true;
    pending_ = false;
  }

 private:
  TableReader& reader_;
  bool inChain_ = true;
  bool pending_ = false;
  Record firstOrphan_;
};

void AddUnkeyed(TableReader& own, TableReader& source, TableBuilder& builder,
                AppendCounts* counts) {
  Cursor mine(own);
  for (Record r; mine.nextChain(&r);) builder.addOwn(View(r));
  RecordView view;
  while (source.next(&view)) {
    builder.addFrom(view.bytes, source);
    ++counts->written;
  }
}

class KeyedAppend {
 public:
  KeyedAppend(const WriteTarget& target, TableReader& own, TableReader& source,
              TableBuilder& builder, AppendCounts* counts)
      : target_(target), key_(KeyLayoutOf(target.header)), source_(source),
        mine_(own), theirs_(source), builder_(builder), counts_(counts) {}

  void run() {
    if (!SameKeyOrder(target_.header, source_.header())) {
      const fmt::TableHeader& from = source_.header();
      const bool keyedAlike = from.keyed() && from.primaryKeyFields == target_.header.primaryKeyFields;
      if (key_.bytewiseOrder) {
        sortEverything();
        return;
      }
      // Keyed alike but collated otherwise: its own order is the best there
      // is for a collation this engine does not know. Anything else cannot
      // be put in order.
      if (!keyedAlike) throw EngineError(code::kNotSupported, {TableContext(target_.path)});
    }
    merge();
    collectOrphans();
    if (orphans_.empty()) return;
    if (key_.bytewiseOrder) {
      // Place them by key: start again with the orphans known.
      builder_.restart();
      mine_.rewind();
      theirs_.rewind();
      counts_->written = 0;
      merge();
    } else {
      if (ownRecords_ > 0) throw EngineError(code::kNotSupported, {TableContext(target_.path)});
      appendOrphansAfterTheRest();
    }
  }

 private:
  // The source is not in the target's key order (unkeyed, keyed otherwise,
  // or collated otherwise): all its records are sorted by key, in memory up
  // to kMaxOrphanBytes, and merged like orphans, except that equal keys
  // among them are key violations, not stale copies.
  void sortEverything() {
    std::uint64_t bytes = 0;
    RecordView view;
    while (source_.next(&view)) {
      bytes += view.bytes.size();
      if (bytes > kMaxOrphanBytes) {
        throw EngineError(code::kNoMemory, {TableContext(source_.path())});
      }
      orphans_.emplace_back(view.bytes.begin(), view.bytes.end());
    }
    std::stable_sort(orphans_.begin(), orphans_.end(),
                     [this](const Record& a, const Record& b) { return Compare(a, b) < 0; });
    sortedRecords_ = true;
    merge();
  }

  fmt::Bytes Key(const Record& r) const { return KeyOf(View(r), key_); }
  int Compare(const Record& a, const Record& b) const { return CompareKeys(Key(a), Key(b)); }

  // One pass: own chain, source chain and the sorted orphans by key.
  void merge() {
    hasE_ = mine_.nextChain(&e_);
    hasC_ = theirs_.nextChain(&c_);
    if (!key_.bytewiseOrder && hasE_ && hasC_) {
      throw EngineError(code::kNotSupported, {TableContext(target_.path)});
    }
    nextOrphan_ = 0;
    lastKey_.clear();
    if (!hasE_ && orphans_.empty()) {
      streamChain();
      return;
    }
    for (;;) {
      if (skipStaleOrphan()) continue;
      const Record* s = nullptr;
      const bool fromOrphan = nextOrphan_ < orphans_.size() &&
                              (!hasC_ || Compare(orphans_[nextOrphan_], c_) < 0);
      if (fromOrphan) s = &orphans_[nextOrphan_];
      if (!s && hasC_) s = &c_;
      if (hasE_ && (!s || Compare(e_, *s) < 0)) {
        writeOwn();
        continue;
      }
      if (!s) break;
      writeSource(View(*s));
      if (fromOrphan) {
        ++nextOrphan_;
      } else {
        hasC_ = theirs_.nextChain(&c_);
      }
    }
  }

  // An orphan repeating the key of the next chain record, or of the source
  // record written just before, is an old copy of that record.
  bool skipStaleOrphan() {
    if (sortedRecords_ || nextOrphan_ >= orphans_.size()) return false;
    const Record& orphan = orphans_[nextOrphan_];
    if ((hasC_ && Compare(orphan, c_) == 0) ||
        (!lastKey_.empty() && lastFromSource_ && CompareKeys(Key(orphan), View(lastKey_)) == 0)) {
      ++nextOrphan_;
      ++counts_->staleSkipped;
      return true;
    }
    return false;
  }

  void writeOwn() {
    builder_.addOwn(View(e_));
    ++ownRecords_;
    lastKey_.assign(Key(e_).begin(), Key(e_).end());
    lastFromSource_ = false;
    hasE_ = mine_.nextChain(&e_);
  }

  // Nothing to merge with: the chain's records go straight from the reader.
  void streamChain() {
    if (!hasC_) return;
    writeSource(View(c_));
    for (fmt::Bytes view; theirs_.nextChainView(&view);) writeSource(view);
    hasC_ = false;
  }

  void writeSource(fmt::Bytes record) {
    const fmt::Bytes key = KeyOf(record, key_);
    if ((hasE_ && CompareKeys(Key(e_), key) == 0) ||
        (!lastKey_.empty() && CompareKeys(View(lastKey_), key) == 0)) {
      // The statement stops here; the target's own records all stay.
      for (; hasE_; hasE_ = mine_.nextChain(&e_)) builder_.addOwn(View(e_));
      throw KeyViolationStop{};
    }
    builder_.addFrom(record, source_);
    ++counts_->written;
    lastKey_.assign(key.begin(), key.end());
    lastFromSource_ = true;
  }

  void collectOrphans() {
    std::uint64_t bytes = 0;
    for (Record r; theirs_.nextOrphan(&r);) {
      bytes += r.size();
      if (bytes > kMaxOrphanBytes) {
        throw EngineError(code::kNoMemory, {TableContext(source_.path())});
      }
      orphans_.push_back(std::move(r));
    }
    if (!key_.bytewiseOrder) return;
    std::stable_sort(orphans_.begin(), orphans_.end(),
                     [this](const Record& a, const Record& b) { return Compare(a, b) < 0; });
    // Of orphans with one key the first in the file is kept.
    auto end = std::unique(orphans_.begin(), orphans_.end(),
                           [this](const Record& a, const Record& b) { return Compare(a, b) == 0; });
    counts_->staleSkipped += static_cast<std::uint64_t>(orphans_.end() - end);
    orphans_.erase(end, orphans_.end());
  }

  // Without a usable key order: the orphans follow the chain, except those
  // whose key a chain record (or an earlier orphan) already has.
  void appendOrphansAfterTheRest() {
    std::set<std::string> seen;
    for (const Record& r : orphans_) seen.insert(std::string(Key(r).begin(), Key(r).end()));
    std::set<std::string> taken;
    theirs_.rewind();
    for (Record r; theirs_.nextChain(&r);) {
      std::string k(Key(r).begin(), Key(r).end());
      if (seen.count(k)) taken.insert(std::move(k));
    }
    for (const Record& r : orphans_) {
      if (!taken.insert(std::string(Key(r).begin(), Key(r).end())).second) {
        ++counts_->staleSkipped;
        continue;
      }
      builder_.addFrom(View(r), source_);
      ++counts_->written;
    }
  }

  const WriteTarget& target_;
  KeyLayout key_;
  TableReader& source_;
  Cursor mine_;
  Cursor theirs_;
  TableBuilder& builder_;
  AppendCounts* counts_;
  std::vector<Record> orphans_;
  // The merge's position: the next own record, the next chain record, the
  // next orphan, and the key written last.
  Record e_, c_;
  bool hasE_ = false, hasC_ = false;
  std::size_t nextOrphan_ = 0;
  Record lastKey_;
  bool lastFromSource_ = false;
  bool sortedRecords_ = false;
  std::uint64_t ownRecords_ = 0;
};

}  // namespace

void AddRecords(const WriteTarget& target, TableReader& source, TableBuilder& builder,
                AppendCounts* counts) {
  TableReader own(target.path);
  if (!target.header.keyed() || KeyLayoutOf(target.header).size == 0) {
    AddUnkeyed(own, source, builder, counts);
    return;
  }
  KeyedAppend(target, own, source, builder, counts).run();
}

}  // namespace goodsfix::engine
