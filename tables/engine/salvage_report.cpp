/*
 * Keeps the tallies of what a salvage rejected, doubted, ignored or set aside, with a bounded list
 * of entries behind them. add counts an entry under its reason and hands it to list, which may
 * drop the entry or its bytes without touching those counts. The block and record totals are sums
 * over the rows of kReasons. merge first strikes this report's doubts about records the other
 * report set aside, then adds the counts and lists the other's entries.
 */
#include "tables/engine/salvage_report.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

namespace goodsfix::engine {

namespace {

struct ReasonInfo {
  const char* name;
  SalvageAction action;
  bool block;
};

// In the order of SalvageReason.
constexpr ReasonInfo kReasons[kSalvageReasonCount] = {
    {"bad-record-count", SalvageAction::kRejected, true},
    {"zeroed-block", SalvageAction::kRejected, true},
    {"header-copy", SalvageAction::kRejected, true},
    {"trailing-bytes", SalvageAction::kRejected, true},
    {"blocks-cut-off", SalvageAction::kRejected, true},
    {"damaged-count", SalvageAction::kRejected, true},
    {"damaged-links", SalvageAction::kKeptDoubtful, true},
    {"not-in-table", SalvageAction::kIgnored, true},
    {"cut-by-file-end", SalvageAction::kRejected, false},
    {"zeroed-sector", SalvageAction::kRejected, false},
    {"impossible-value", SalvageAction::kRejected, false},
    {"unplaced-block", SalvageAction::kKeptDoubtful, false},
    {"key-out-of-order", SalvageAction::kKeptDoubtful, false},
    {"zero-run", SalvageAction::kKeptDoubtful, false},
    {"past-count", SalvageAction::kKeptDoubtful, false},
    {"duplicate-key", SalvageAction::kSetAside, false},
    {"stale-copy", SalvageAction::kSetAside, false},
};

// A reason's number is its row, so a new reason needs its row at the same place; a missing last
// row would leave a null name.
const ReasonInfo& Info(SalvageReason reason) { return kReasons[static_cast<std::size_t>(reason)]; }

}  // namespace

SalvageAction ActionOf(SalvageReason reason) { return Info(reason).action; }
bool IsBlockReason(SalvageReason reason) { return Info(reason).block; }
const char* ReasonName(SalvageReason reason) { return Info(reason).name; }

template <typename Which>
std::uint64_t SumOf(const std::array<std::uint64_t, kSalvageReasonCount>& byReason, Which which) {
  std::uint64_t n = 0;
  for (std::size_t i = 0; i < kSalvageReasonCount; ++i)
    if (which(kReasons[i])) n += byReason[i];
  return n;
}

// The subtraction cannot wrap, since damaged-count is itself among the rejected block rows: two
// zeroed blocks and one damaged count give 3 - 1 = 2.
std::uint64_t SalvageReport::blocksRejected() const {
  // A block whose count is damaged gave its records; only what it may
  // have held beyond them is a loss, counted among the records lost.
  return SumOf(byReason, [](const ReasonInfo& r) { return r.block && r.action == SalvageAction::kRejected; }) -
         count(SalvageReason::kDamagedCount);
}

std::uint64_t SalvageReport::recordsRejected() const {
  return SumOf(byReason, [](const ReasonInfo& r) { return !r.block && r.action == SalvageAction::kRejected; });
}

std::uint64_t SalvageReport::recordsDoubtful() const {
  return SumOf(byReason, [](const ReasonInfo& r) { return !r.block && r.action == SalvageAction::kKeptDoubtful; });
}

std::uint64_t SalvageReport::blocksDoubtful() const {
  return SumOf(byReason, [](const ReasonInfo& r) { return r.block && r.action == SalvageAction::kKeptDoubtful; });
}

std::uint64_t SalvageReport::recordsSetAside() const {
  return SumOf(byReason, [](const ReasonInfo& r) { return r.action == SalvageAction::kSetAside; });
}

SalvageReport::LostRecords SalvageReport::recordsLost() const {
  LostRecords lost;
  lost.atLeast = recordsRejected() + blockRecordsAtLeast;
  // The larger figure is taken so that the range never runs backwards. With 3 records rejected and
  // blocks that held 10 to 40, the loss is 13 to 43.
  lost.atMost = recordsRejected() + std::max(blockRecordsAtLeast, blockRecordsAtMost);
  lost.bounded = count(SalvageReason::kBlocksCutOff) == 0;
  return lost;
}

bool SalvageReport::lostSomething() const {
  // blocksRejected leaves damaged counts out, so they are asked for separately.
  return blocksRejected() > 0 || count(SalvageReason::kDamagedCount) > 0 || recordsRejected() > 0 ||
         recordsSetAside() > 0 || blobsUnreadable > 0;
}

void SalvageReport::add(SalvageEntry entry) {
  const auto reason = static_cast<std::size_t>(entry.reason);
  byReason[reason] += IsBlockReason(entry.reason) ? entry.blocks : entry.records;
  // byReason grows by blocks or records, noted by one per entry: an unplaced block of 12 records
  // adds 12 and 1.
  ++noted[reason];
  if (IsBlockReason(entry.reason) && ActionOf(entry.reason) == SalvageAction::kRejected) {
    blockRecordsAtLeast += entry.heldAtLeast;
    blockRecordsAtMost += entry.heldAtMost;
  }
  list(std::move(entry));
}

void SalvageReport::list(SalvageEntry entry) {
  if (entries.size() >= kMaxEntries) {
    ++entriesNotListed;
    bytesNotKept += entry.bytes.size();
    return;
  }
  // Past the byte limit the entry is still listed, without its bytes.
  if (entryBytes + entry.bytes.size() > kMaxEntryBytes) {
    bytesNotKept += entry.bytes.size();
    entry.bytes.clear();
  }
  entryBytes += entry.bytes.size();
  entries.push_back(std::move(entry));
}

// The records other sets aside are in no result: where this report kept one
// of them with doubt, the doubt is no longer counted (the set-aside entry
// keeps its bytes). A record is found by its offset: its own entry, or the
// entry of the unplaced block that holds it.
void SalvageReport::forgetDoubtAbout(const SalvageReport& other) {
  if (recordsDoubtful() == 0 || other.recordsSetAside() == 0) return;
  std::unordered_map<std::uint64_t, std::size_t> byOffset;  // a doubtful record's entry
  std::vector<std::size_t> blocks;                           // entries standing for a block's records
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const SalvageEntry& e = entries[i];
    if (IsBlockReason(e.reason) || ActionOf(e.reason) != SalvageAction::kKeptDoubtful) continue;
    if (e.reason == SalvageReason::kUnplacedBlock) {
      blocks.push_back(i);
    } else {
      byOffset.emplace(e.offset, i);
    }
  }
  std::vector<bool> gone(entries.size(), false);
  for (const SalvageEntry& set : other.entries) {
    if (ActionOf(set.reason) != SalvageAction::kSetAside) continue;
    std::size_t at = entries.size();
    // A record's own entry is used until its count is spent; after that, or without one, the first
    // unplaced block around the offset that still has records takes it.
    if (auto it = byOffset.find(set.offset); it != byOffset.end() && !gone[it->second]) {
      at = it->second;
    } else {
      for (std::size_t i : blocks) {
        const SalvageEntry& e = entries[i];
        // The end is exclusive: a block at 4096 of length 2048 covers 4096 to 6143. An entry with
        // no records left is passed over, as its count would wrap below zero.
        if (e.records > 0 && set.offset >= e.offset && set.offset < e.offset + e.length) {
          at = i;
          break;
        }
      }
    }
    if (at == entries.size()) continue;
    SalvageEntry& doubt = entries[at];
    const auto reason = static_cast<std::size_t>(doubt.reason);
    --byReason[reason];
    // The entry goes only with its last record: with one of 3 doubtful records set aside, it stays
    // with 2.
    if (--doubt.records == 0) {
      --noted[reason];
      gone[at] = true;
    }
  }
  // Closes the gaps in place, keeping the order, and gives the dropped bytes back to the byte
  // allowance for later entries.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (gone[i]) {
      entryBytes -= entries[i].bytes.size();
      continue;
    }
    if (kept != i) entries[kept] = std::move(entries[i]);
    ++kept;
  }
  entries.resize(kept);
}

void SalvageReport::merge(const SalvageReport& other) {
  // Must run before the other's entries join the list, or its set-aside records could strike its
  // own doubts too.
  forgetDoubtAbout(other);
  for (std::size_t i = 0; i < kSalvageReasonCount; ++i) {
    byReason[i] += other.byReason[i];
    noted[i] += other.noted[i];
  }
  blockRecordsAtLeast += other.blockRecordsAtLeast;
  blockRecordsAtMost += other.blockRecordsAtMost;
  recordsRead += other.recordsRead;
  recordsCopied += other.recordsCopied;
  blobsUnreadable += other.blobsUnreadable;
  entriesNotListed += other.entriesNotListed;
  bytesNotKept += other.bytesNotKept;
  // Goes through list and not add, because the counts were already summed above.
  for (const SalvageEntry& entry : other.entries) list(entry);
}

}  // namespace goodsfix::engine
