#include "tables/structure/record_sample.h"

#include <algorithm>
#include <cmath>
#include <limits>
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

}  // namespace

std::vector<SampledBlock> SampleBlocks(ByteReader& file, const Geometry& g) {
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
    b.bytes = file.read(format::BlockOffset(g.headerSize, g.blockSize, n), g.blockSize);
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
                                 std::size_t required, BlobFile* blobs) {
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
    std::vector<std::pair<Kind, std::size_t>> fields;
  };
  std::vector<Weighed> weighings;
  for (std::size_t size : finding.candidates) {
    RecordSet set = SampleRecords(weighed, blockSize, size, std::numeric_limits<std::size_t>::max());
    if (set.count() == 0) continue;
    const Layout layout = FindLayout(set, {}, blobs);
    if (!layout.found) continue;
    Weighed w{size, layout.score, {}};
    for (const LaidField& f : layout.fields) w.fields.emplace_back(f.kind, f.width);
    for (const SampledBlock& b : weighed) {
      const auto count = RecordsOf(b, blockSize, size);
      if (count) w.score += TailLog(b, format::kBlockHeaderSize + *count * size);
    }
    weighings.push_back(std::move(w));
  }
  // A size whose best layout repeats the fields of a size that divides it
  // reads that size's records two or more at a time.
  auto repeats = [&](const Weighed& large) {
    for (const Weighed& small : weighings) {
      if (small.size >= large.size || large.size % small.size != 0 || small.fields.empty()) continue;
      const std::size_t copies = large.size / small.size;
      if (large.fields.size() != copies * small.fields.size()) continue;
      bool same = true;
      for (std::size_t i = 0; same && i < large.fields.size(); ++i) {
        const auto& a = large.fields[i];
        const auto& b = small.fields[i % small.fields.size()];
        same = a.second == b.second && (a.first == b.first || a.first == Kind::kEmpty || b.first == Kind::kEmpty);
      }
      if (same) return true;
    }
    return false;
  };
  double best = kImpossible, second = kImpossible;
  std::size_t bestSize = 0;
  for (const Weighed& w : weighings) {
    if (repeats(w)) continue;
    if (w.score > best) {
      second = best;
      best = w.score;
      bestSize = w.size;
    } else if (w.score > second) {
      second = w.score;
    }
  }
  if (bestSize != 0 && best - second >= kDecisiveMargin) finding.recordSize = bestSize;
  return finding;
}

}  // namespace goodsfix::structure
