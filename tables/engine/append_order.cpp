#include "tables/engine/append_order.h"

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tables/engine/append_cursor.h"
#include "tables/engine/engine_error.h"
#include "tables/engine/key_order.h"

namespace goodsfix::engine {

namespace {

namespace fmt = goodsfix::format;

void AddUnkeyed(TableReader& own, TableReader& source, TableBuilder& builder,
                SalvageReport* copied) {
  AppendCursor mine(own);
  for (HeldRecord r; mine.nextChain(&r);) builder.addOwn(View(r));
  RecordView view;
  while (source.next(&view)) {
    builder.addFrom(view.bytes, source);
    ++copied->recordsCopied;
  }
}

class KeyedAppend {
 public:
  KeyedAppend(const WriteTarget& target, TableReader& own, TableReader& source,
              TableBuilder& builder, const AppendOptions& options, SalvageReport* copied)
      : target_(target), key_(KeyLayoutOf(target.header)), source_(source),
        mine_(own), theirs_(source), builder_(builder),
        salvage_(options.setAsideDuplicateKeys), copied_(copied) {}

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
      *copied_ = SalvageReport();
      for (const auto& [record, why] : dropped_) setAside(record, why);
      mergedOnce_ = true;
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
  // among them are key violations (set aside in a repair), not stale copies.
  void sortEverything() {
    std::uint64_t bytes = 0;
    RecordView view;
    while (source_.next(&view)) {
      bytes += view.bytes.size();
      if (bytes > kMaxOrphanBytes) {
        throw EngineError(code::kNoMemory, {TableContext(source_.path())});
      }
      orphans_.push_back({{view.bytes.begin(), view.bytes.end()}, RecordOffset(source_.header(), view.origin), true});
    }
    std::stable_sort(orphans_.begin(), orphans_.end(),
                     [this](const HeldRecord& a, const HeldRecord& b) { return Compare(a, b) < 0; });
    merge();
  }

  fmt::Bytes Key(const HeldRecord& r) const { return KeyOf(View(r), key_); }
  int Compare(const HeldRecord& a, const HeldRecord& b) const { return CompareKeys(Key(a), Key(b)); }

  // One pass: own chain, source chain and the sorted orphans by key.
  void merge() {
    hasOwnRecord_ = mine_.nextChain(&ownRecord_);
    hasChainRecord_ = nextChain();
    if (!key_.bytewiseOrder && hasOwnRecord_ && hasChainRecord_) {
      throw EngineError(code::kNotSupported, {TableContext(target_.path)});
    }
    nextOrphan_ = 0;
    lastKey_.clear();
    if (!hasOwnRecord_ && orphans_.empty()) {
      streamChain();
      return;
    }
    for (;;) {
      if (skipStaleOrphan()) continue;
      const HeldRecord* next = nullptr;  // the source's next record by key
      const bool fromOrphan = nextOrphan_ < orphans_.size() &&
                              (!hasChainRecord_ || Compare(orphans_[nextOrphan_], chainRecord_) < 0);
      if (fromOrphan) next = &orphans_[nextOrphan_];
      if (!next && hasChainRecord_) next = &chainRecord_;
      if (hasOwnRecord_ && (!next || Compare(ownRecord_, *next) < 0)) {
        writeOwn();
        continue;
      }
      if (!next) break;
      if (fromOrphan) {
        writeSource(View(*next), next->offset);
        ++nextOrphan_;
      } else {
        const fmt::Bytes record = View(chainRecord_);
        if (!displace(record, chainRecord_.offset)) writeSource(record, chainRecord_.offset);
        hasChainRecord_ = nextChain();
      }
    }
  }

  // The next chain record, past those an earlier pass took out of the chain.
  bool nextChain() {
    for (;;) {
      if (!theirs_.nextChain(&chainRecord_)) return false;
      const std::uint64_t ordinal = theirs_.chainOrdinal() - 1;
      if (!std::binary_search(displaced_.begin(), displaced_.end(), ordinal)) return true;
    }
  }

  // In a repair, a chain record below the key written last is out of place:
  // on the first pass it is put aside, to be merged by key with the orphans.
  bool displace(fmt::Bytes record, std::uint64_t offset) {
    if (!salvage_ || mergedOnce_ || !key_.bytewiseOrder || lastKey_.empty() ||
        CompareKeys(KeyOf(record, key_), fmt::Bytes(lastKey_.data(), lastKey_.size())) >= 0) {
      return false;
    }
    orphanBytes_ += record.size();
    if (orphanBytes_ > kMaxOrphanBytes) throw EngineError(code::kNoMemory, {TableContext(source_.path())});
    displaced_.push_back(theirs_.chainOrdinal() - 1);
    outOfPlace_.push_back({{record.begin(), record.end()}, offset, true});
    return true;
  }

  // An orphan repeating the key of the next chain record, or of the source
  // record written just before, is an old copy of that record; a record
  // taken out of the chain repeating one is a duplicate.
  bool skipStaleOrphan() {
    if (nextOrphan_ >= orphans_.size()) return false;
    const HeldRecord& orphan = orphans_[nextOrphan_];
    if (orphan.displaced && !salvage_) return false;  // a key violation, met when written
    const bool repeats = (hasChainRecord_ && Compare(orphan, chainRecord_) == 0) ||
                         (!lastKey_.empty() && lastFromSource_ &&
                          CompareKeys(Key(orphan), fmt::Bytes(lastKey_.data(), lastKey_.size())) == 0);
    if (!repeats) return false;
    setAside(orphan, orphan.displaced ? SalvageReason::kDuplicateKey : SalvageReason::kStaleCopy);
    ++nextOrphan_;
    return true;
  }

  void setAside(const HeldRecord& r, SalvageReason why) {
    SalvageEntry entry;
    entry.reason = why;
    entry.offset = r.offset;
    entry.length = r.bytes.size();
    entry.bytes = r.bytes;
    entry.detail = why == SalvageReason::kStaleCopy ? "outside the chain, repeating the key of a chain record"
                                                    : "repeats the key of a record copied before it";
    copied_->add(std::move(entry));
  }

  void writeOwn() {
    builder_.addOwn(View(ownRecord_));
    ++ownRecords_;
    lastKey_.assign(Key(ownRecord_).begin(), Key(ownRecord_).end());
    lastFromSource_ = false;
    hasOwnRecord_ = mine_.nextChain(&ownRecord_);
  }

  // Nothing to merge with: the chain's records go straight from the reader.
  void streamChain() {
    if (!hasChainRecord_) return;
    writeSource(View(chainRecord_), chainRecord_.offset);
    fmt::Bytes view;
    for (std::uint64_t offset = 0; theirs_.nextChainView(&view, &offset);)
      if (!displace(view, offset)) writeSource(view, offset);
    hasChainRecord_ = false;
  }

  void writeSource(fmt::Bytes record, std::uint64_t offset) {
    const fmt::Bytes key = KeyOf(record, key_);
    const bool repeatsOwn = hasOwnRecord_ && CompareKeys(Key(ownRecord_), key) == 0;
    const bool repeatsLast = !lastKey_.empty() && CompareKeys(fmt::Bytes(lastKey_.data(), lastKey_.size()), key) == 0;
    if (!repeatsOwn && repeatsLast && lastFromSource_ && salvage_) {
      setAside({{record.begin(), record.end()}, offset, true}, SalvageReason::kDuplicateKey);
      return;
    }
    if (repeatsOwn || repeatsLast) {
      // The statement stops here; the target's own records all stay.
      for (; hasOwnRecord_; hasOwnRecord_ = mine_.nextChain(&ownRecord_)) builder_.addOwn(View(ownRecord_));
      throw KeyViolationStop{};
    }
    builder_.addFrom(record, source_);
    ++copied_->recordsCopied;
    lastKey_.assign(key.begin(), key.end());
    lastFromSource_ = true;
  }

  void collectOrphans() {
    // Records taken out of the chain came first from the reader.
    orphans_ = std::move(outOfPlace_);
    outOfPlace_.clear();
    for (HeldRecord r; theirs_.nextOrphan(&r);) {
      orphanBytes_ += r.bytes.size();
      if (orphanBytes_ > kMaxOrphanBytes) {
        throw EngineError(code::kNoMemory, {TableContext(source_.path())});
      }
      orphans_.push_back(std::move(r));
    }
    if (!key_.bytewiseOrder) return;
    std::stable_sort(orphans_.begin(), orphans_.end(),
                     [this](const HeldRecord& a, const HeldRecord& b) { return Compare(a, b) < 0; });
    // Of records with one key the first the reader gave is kept; the others
    // are set aside once the pass that writes them runs.
    std::vector<HeldRecord> kept;
    for (HeldRecord& r : orphans_) {
      if (!kept.empty() && Compare(kept.back(), r) == 0) {
        const bool duplicate = r.displaced || kept.back().displaced;
        dropped_.emplace_back(std::move(r), duplicate ? SalvageReason::kDuplicateKey : SalvageReason::kStaleCopy);
        continue;
      }
      kept.push_back(std::move(r));
    }
    orphans_ = std::move(kept);
  }

  // Without a usable key order: the orphans follow the chain, except those
  // whose key a chain record (or an earlier orphan) already has.
  void appendOrphansAfterTheRest() {
    std::set<std::string> seen;
    for (const HeldRecord& r : orphans_) seen.insert(std::string(Key(r).begin(), Key(r).end()));
    std::set<std::string> taken;
    theirs_.rewind();
    for (HeldRecord r; theirs_.nextChain(&r);) {
      std::string k(Key(r).begin(), Key(r).end());
      if (seen.count(k)) taken.insert(std::move(k));
    }
    for (const HeldRecord& r : orphans_) {
      if (!taken.insert(std::string(Key(r).begin(), Key(r).end())).second) {
        setAside(r, SalvageReason::kStaleCopy);
        continue;
      }
      builder_.addFrom(View(r), source_);
      ++copied_->recordsCopied;
    }
  }

  const WriteTarget& target_;
  KeyLayout key_;
  TableReader& source_;
  AppendCursor mine_;
  AppendCursor theirs_;
  TableBuilder& builder_;
  bool salvage_;
  SalvageReport* copied_;
  std::vector<HeldRecord> orphans_;        // sorted by key once collected
  std::vector<std::uint64_t> displaced_;   // chain ordinals taken out of the chain
  std::vector<HeldRecord> outOfPlace_;     // their records, until the orphans are collected
  std::vector<std::pair<HeldRecord, SalvageReason>> dropped_;  // orphans repeating an orphan
  std::uint64_t orphanBytes_ = 0;         // held in memory
  bool mergedOnce_ = false;
  // The merge's position: the target's next own record, the source's next
  // chain record, the next orphan, and the key written last.
  HeldRecord ownRecord_;
  bool hasOwnRecord_ = false;
  HeldRecord chainRecord_;
  bool hasChainRecord_ = false;
  std::size_t nextOrphan_ = 0;
  std::vector<std::uint8_t> lastKey_;
  bool lastFromSource_ = false;
  std::uint64_t ownRecords_ = 0;
};

}  // namespace

void AddRecords(const WriteTarget& target, TableReader& source, TableBuilder& builder,
                const AppendOptions& options, SalvageReport* copied) {
  TableReader own(target.path);
  if (!target.header.keyed() || KeyLayoutOf(target.header).size == 0) {
    AddUnkeyed(own, source, builder, copied);
    return;
  }
  KeyedAppend(target, own, source, builder, options, copied).run();
}

}  // namespace goodsfix::engine
