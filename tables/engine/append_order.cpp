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
    if (!inChain_) return false;
    RecordView view;
    if (!reader_.next(&view)) {
      inChain_ = false;
      return false;
    }
    out->assign(view.bytes.begin(), view.bytes.end());
    if (view.origin.source == RecordSource::kChain) return true;
    inChain_ = false;
    pending_ = true;
    firstOrphan_ = *out;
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
  fmt::Bytes Key(const Record& r) const { return KeyOf(View(r), key_); }
  int Compare(const Record& a, const Record& b) const { return CompareKeys(Key(a), Key(b)); }

  // One pass: own chain, source chain and the sorted orphans by key.
  void merge() {
    Record e, c;
    bool hasE = mine_.nextChain(&e);
    bool hasC = theirs_.nextChain(&c);
    if (!key_.bytewiseOrder && hasE && hasC) {
      throw EngineError(code::kNotSupported, {TableContext(target_.path)});
    }
    std::size_t o = 0;
    Record last;  // the key of the record written last
    for (;;) {
      const Record* s = nullptr;
      if (o < orphans_.size()) {
        if ((hasC && Compare(orphans_[o], c) == 0) ||
            (!last.empty() && lastFromSource_ && CompareKeys(Key(orphans_[o]), View(last)) == 0)) {
          ++o;
          ++counts_->staleSkipped;
          continue;
        }
        if (!hasC || Compare(orphans_[o], c) < 0) s = &orphans_[o];
      }
      const bool fromOrphan = s != nullptr;
      if (!s && hasC) s = &c;
      if (hasE && (!s || Compare(e, *s) < 0)) {
        builder_.addOwn(View(e));
        ++ownRecords_;
        last.assign(Key(e).begin(), Key(e).end());
        lastFromSource_ = false;
        hasE = mine_.nextChain(&e);
        continue;
      }
      if (!s) break;
      if ((hasE && Compare(e, *s) == 0) ||
          (!last.empty() && CompareKeys(View(last), Key(*s)) == 0)) {
        // The statement stops here; the target's own records all stay.
        for (; hasE; hasE = mine_.nextChain(&e)) builder_.addOwn(View(e));
        throw KeyViolationStop{};
      }
      builder_.addFrom(View(*s), source_);
      ++counts_->written;
      last.assign(Key(*s).begin(), Key(*s).end());
      lastFromSource_ = true;
      if (fromOrphan) {
        ++o;
      } else {
        hasC = theirs_.nextChain(&c);
      }
    }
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
  bool lastFromSource_ = false;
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
