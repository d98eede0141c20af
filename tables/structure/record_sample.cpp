#include "tables/structure/record_sample.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <set>

namespace goodsfix::structure {

namespace {

constexpr std::uint32_t kFirstBlocks = 48;
// The records the weighing of record sizes reads at most.
constexpr std::size_t kWeighedRecords = 96;
// A non-zero byte behind a block's last record: stale (a record deleted or
// moved, or what the engine's memory held), or a record's the size left out.
const double kTailByteLog = std::log(0.01 / 255);
// More sizes than this left by the counts: the counts do not tell.
constexpr std::size_t kMaxWeighedSizes = 48;

bool AllZero(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to) {
  return std::all_of(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                     bytes.begin() + static_cast<std::ptrdiff_t>(to), [](std::uint8_t b) { return b == 0; });
}

// The log probability of the bytes a block holds behind its records: zero,
// or stale bytes of which nothing is known.
double TailLog(const SampledBlock& block, std::size_t from) {
  double log = 0;
  for (std::size_t p = from; p < block.bytes.size(); ++p)
    log += block.bytes[p] == 0 ? std::log(0.99) : kTailByteLog;
  return log;
}

// How far apart two periods' shares of repeated bytes must be to tell.
constexpr double kPeriodSlack = 0.05;
// Fewer byte pairs than this tell nothing of a period.
constexpr std::size_t kPeriodPairs = 64;

// Of the byte pairs lag apart among the blocks' records (the bytes before
// the last record, which every size the counts allow reads as records),
// those not both zero: the share that are equal.
std::optional<double> PeriodMatch(const std::vector<SampledBlock>& blocks, std::size_t lag) {
  std::size_t pairs = 0, equal = 0;
  for (const SampledBlock& b : blocks) {
    if (b.header.addDataSize <= 0) continue;
    const std::size_t end =
        std::min(b.bytes.size(), format::kBlockHeaderSize + static_cast<std::size_t>(b.header.addDataSize));
    for (std::size_t i = format::kBlockHeaderSize; i + lag < end; ++i) {
      const std::uint8_t x = b.bytes[i], y = b.bytes[i + lag];
      if (x == 0 && y == 0) continue;
      ++pairs;
      if (x == y) ++equal;
    }
  }
  if (pairs < kPeriodPairs) return std::nullopt;
  return static_cast<double>(equal) / static_cast<double>(pairs);
}

}  // namespace

std::vector<SampledBlock> SampleBlocks(ByteReader& file, const Geometry& g, std::uint32_t* unreadable) {
  std::set<std::uint32_t> numbers;
  for (std::uint32_t n = 1; n <= std::min(g.blocks, kFirstBlocks); ++n) numbers.insert(n);
  if (g.blocks > kFirstBlocks) {
    const std::uint32_t rest = g.blocks - kFirstBlocks;
    const std::uint32_t spread = static_cast<std::uint32_t>(kSampledBlocks) - kFirstBlocks;
    for (std::uint32_t i = 0; i < spread; ++i)
      numbers.insert(kFirstBlocks + 1 + static_cast<std::uint32_t>(static_cast<std::uint64_t>(i) * rest / spread));
  }
  std::vector<SampledBlock> blocks;
  for (std::uint32_t n : numbers) {
    SampledBlock b;
    b.number = n;
    const std::uint64_t offset = format::BlockOffset(g.headerSize, g.blockSize, n);
    b.bytes = file.read(offset, g.blockSize);
    if (file.unreadIn(offset, b.bytes.size()) > 0) {
      if (unreadable != nullptr) ++*unreadable;
      continue;
    }
    if (b.bytes.size() < format::kBlockHeaderSize) continue;
    b.header = format::DecodeBlockHeader(b.bytes);
    const auto limit = static_cast<long>(g.blockSize);
    // A zero header is a block of one record when a record follows it.
    const bool zero = AllZero(b.bytes, 0, format::kBlockHeaderSize);
    const std::size_t first = std::min(b.bytes.size(), format::kBlockHeaderSize + 16);
    b.plausible = (!zero || !AllZero(b.bytes, format::kBlockHeaderSize, first)) && b.header.next <= g.blocks &&
                  b.header.prev <= g.blocks && b.header.next != n && b.header.prev != n &&
                  b.header.addDataSize > -limit && b.header.addDataSize <= limit - 7;
    blocks.push_back(std::move(b));
  }
  // A block header of zero bytes says the block is a chain of its own; when
  // another block names it as its neighbour, the zeros are damage (a header
  // zeroed past its end into block 1), and the records behind them may be
  // damaged too: such a block is not read.
  for (SampledBlock& b : blocks) {
    if (!b.plausible || !AllZero(b.bytes, 0, format::kBlockHeaderSize)) continue;
    const bool named = std::any_of(blocks.begin(), blocks.end(), [&](const SampledBlock& o) {
      return &o != &b && o.plausible && (o.header.next == b.number || o.header.prev == b.number);
    });
    if (named) b.plausible = false;
  }
  return blocks;
}

std::optional<std::size_t> RecordsOf(const SampledBlock& block, std::size_t blockSize, std::size_t recordSize) {
  if (!block.plausible) return std::nullopt;
  const auto count = format::RecordsInBlock(block.header.addDataSize, recordSize,
                                            format::BlockCapacity(blockSize, recordSize));
  if (!count || format::kBlockHeaderSize + *count * recordSize > block.bytes.size()) return std::nullopt;
  return count;
}

RecordSet SampleRecords(const std::vector<SampledBlock>& blocks, std::size_t blockSize, std::size_t recordSize,
                        std::size_t maxRecords) {
  RecordSet set;
  set.recordSize = recordSize;
  if (recordSize == 0) return set;
  const std::size_t limit = std::max<std::size_t>(1, std::min(maxRecords, kSampledBytes / recordSize));
  std::vector<std::pair<const SampledBlock*, std::size_t>> sources;
  for (const SampledBlock& b : blocks) {
    const auto count = RecordsOf(b, blockSize, recordSize);
    if (count && *count > 0) sources.emplace_back(&b, *count);
  }
  // Round robin over the blocks: record 0 of each, then record 1, ...
  std::size_t taken = 0;
  for (std::size_t slot = 0; taken < limit; ++slot) {
    bool any = false;
    for (const auto& [block, count] : sources) {
      if (slot >= count || taken >= limit) continue;
      any = true;
      const std::size_t at = format::kBlockHeaderSize + slot * recordSize;
      set.bytes.insert(set.bytes.end(), block->bytes.begin() + static_cast<std::ptrdiff_t>(at),
                       block->bytes.begin() + static_cast<std::ptrdiff_t>(at + recordSize));
      ++taken;
    }
    if (!any) break;
  }
  return set;
}

RecordSizeFinding FindRecordSize(const std::vector<SampledBlock>& blocks, std::size_t blockSize,
                                 std::size_t required, BlobFile* blobs, const std::vector<KnownCount>& known,
                                 std::size_t fieldCount) {
  RecordSizeFinding finding;
  std::vector<const SampledBlock*> data;
  for (const SampledBlock& b : blocks) {
    if (b.plausible) data.push_back(&b);
  }
  if (data.empty()) {
    finding.noRecords = true;
    return finding;
  }
  const std::size_t tolerated = data.size() >= 4 ? 1 : 0;
  // An empty block names the size outright.
  std::set<std::size_t> named;
  for (const SampledBlock* b : data) {
    if (b->header.addDataSize < 0) named.insert(static_cast<std::size_t>(-b->header.addDataSize));
  }
  bool anyRecords = false;
  for (std::size_t size = 1; size + format::kBlockHeaderSize <= blockSize; ++size) {
    if (required != 0 && size != required) continue;
    if (named.size() == 1 && size != *named.begin()) continue;
    if (size < fieldCount) continue;
    const bool counted = std::all_of(known.begin(), known.end(), [&](const KnownCount& k) {
      for (const SampledBlock* b : data) {
        if (b->number == k.block) return RecordsOf(*b, blockSize, size) == std::optional<std::size_t>(k.records);
      }
      return true;
    });
    if (!counted) continue;
    std::size_t agree = 0, holding = 0;
    for (const SampledBlock* b : data) {
      const auto count = RecordsOf(*b, blockSize, size);
      if (count) ++agree;
      if (count && *count > 0) ++holding;
    }
    if (agree + tolerated >= data.size() && holding > 0) finding.candidates.push_back(size);
    anyRecords = anyRecords || holding > 0;
  }
  if (!anyRecords || finding.candidates.empty()) {
    finding.noRecords = !anyRecords;
    return finding;
  }
  if (finding.candidates.size() == 1) {
    finding.recordSize = finding.candidates.front();
    return finding;
  }
  // Blocks of one record each say nothing of the size.
  if (finding.candidates.size() > kMaxWeighedSizes) return finding;
  // Weigh each size on the same blocks: the first few that hold records.
  std::vector<SampledBlock> weighed;
  std::size_t bytes = 0;
  for (const SampledBlock* b : data) {
    if (b->header.addDataSize < 0 || weighed.size() >= 4 || bytes >= kWeighedRecords * 64) continue;
    weighed.push_back(*b);
    bytes += static_cast<std::size_t>(b->header.addDataSize);
  }
  struct Weighed {
    std::size_t size;
    double score;
  };
  std::vector<Weighed> weighings;
  for (std::size_t size : finding.candidates) {
    RecordSet set = SampleRecords(weighed, blockSize, size, std::numeric_limits<std::size_t>::max());
    if (set.count() == 0) continue;
    LayoutQuestion question;
    if (fieldCount != 0) question.fieldCount = fieldCount;
    const Layout layout = FindLayout(set, question, blobs);
    if (!layout.found) continue;
    Weighed w{size, layout.score};
    for (const SampledBlock& b : weighed) {
      const auto count = RecordsOf(b, blockSize, size);
      if (count) w.score += TailLog(b, format::kBlockHeaderSize + *count * size);
    }
    weighings.push_back(std::move(w));
  }
  // A size whose best layout repeats the fields of a size that divides it
  // reads the same bytes as that size's records two or more at a time: it
  // scores about as well, and only the values (or the bytes behind the last
  // records) tell which is the table's. Neither is set aside: when their
  // scores are close the size stays open.
  double best = kImpossible, second = kImpossible;
  std::size_t bestSize = 0;
  for (const Weighed& w : weighings) {
    if (w.score > best) {
      second = best;
      best = w.score;
      bestSize = w.size;
    } else if (w.score > second) {
      second = w.score;
    }
  }
  if (bestSize == 0 || best - second < kDecisiveMargin) return finding;
  // The layouts weigh the values field by field; the bytes' period is a
  // check of its own that no layout model shares. Records of one size
  // repeat their columns (a field's constant bytes, its zero padding) at
  // that size; a size whose records interleave the true ones does not. A
  // size that is no multiple of the chosen one yet repeats the bytes
  // clearly better leaves the size open.
  const std::optional<double> chosen = PeriodMatch(weighed, bestSize);
  for (std::size_t size : finding.candidates) {
    if (size % bestSize == 0 || !chosen) continue;
    const std::optional<double> other = PeriodMatch(weighed, size);
    if (other && *other > *chosen + kPeriodSlack) return finding;
  }
  finding.recordSize = bestSize;
  return finding;
}

}  // namespace goodsfix::structure
