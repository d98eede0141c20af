#include "tables/engine/salvage_report.h"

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
    {"damaged-links", SalvageAction::kKeptDoubtful, true},
    {"not-in-table", SalvageAction::kIgnored, true},
    {"cut-by-file-end", SalvageAction::kRejected, false},
    {"zeroed-sector", SalvageAction::kRejected, false},
    {"impossible-value", SalvageAction::kRejected, false},
    {"unplaced-block", SalvageAction::kKeptDoubtful, false},
    {"key-out-of-order", SalvageAction::kKeptDoubtful, false},
    {"zero-run", SalvageAction::kKeptDoubtful, false},
    {"duplicate-key", SalvageAction::kSetAside, false},
    {"stale-copy", SalvageAction::kSetAside, false},
};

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

std::uint64_t SalvageReport::blocksRejected() const {
  return SumOf(byReason, [](const ReasonInfo& r) { return r.block && r.action == SalvageAction::kRejected; });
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

bool SalvageReport::lostSomething() const {
  return blocksRejected() > 0 || recordsRejected() > 0 || recordsSetAside() > 0 ||
         blobsUnreadable > 0;
}

void SalvageReport::add(SalvageEntry entry) {
  const auto reason = static_cast<std::size_t>(entry.reason);
  byReason[reason] += IsBlockReason(entry.reason) ? entry.blocks : entry.records;
  ++noted[reason];
  list(std::move(entry));
}

void SalvageReport::list(SalvageEntry entry) {
  if (entries.size() >= kMaxEntries) {
    ++entriesNotListed;
    bytesNotKept += entry.bytes.size();
    return;
  }
  if (entryBytes + entry.bytes.size() > kMaxEntryBytes) {
    bytesNotKept += entry.bytes.size();
    entry.bytes.clear();
  }
  entryBytes += entry.bytes.size();
  entries.push_back(std::move(entry));
}

void SalvageReport::merge(const SalvageReport& other) {
  for (std::size_t i = 0; i < kSalvageReasonCount; ++i) {
    byReason[i] += other.byReason[i];
    noted[i] += other.noted[i];
  }
  recordsRead += other.recordsRead;
  recordsCopied += other.recordsCopied;
  blobsUnreadable += other.blobsUnreadable;
  entriesNotListed += other.entriesNotListed;
  bytesNotKept += other.bytesNotKept;
  for (const SalvageEntry& entry : other.entries) list(entry);
}

}  // namespace goodsfix::engine
