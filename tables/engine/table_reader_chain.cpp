// How the reader walks the chain, finds its start when the header's first
// block does not start one, and reads the blocks the chain did not reach;
// the rules are in table_reader.h.
#include <algorithm>
#include <vector>

#include "tables/engine/table_reader.h"

namespace goodsfix::engine {

namespace fmt = goodsfix::format;

std::optional<fmt::BlockHeader> TableReader::readBlockHeader(std::uint32_t number) {
  std::uint8_t bytes[fmt::kBlockHeaderSize];
  try {
    if (file_.readAt(blockOffset(number), bytes, sizeof bytes) != sizeof bytes) return std::nullopt;
  } catch (const platform::SystemError&) {
    return std::nullopt;  // the block is read again in earnest later, and fails then
  }
  return fmt::DecodeBlockHeader(fmt::Bytes(bytes, sizeof bytes));
}

// A block's header and first record, judged without reading the block.
BlockFacts TableReader::readFacts(std::uint32_t number) {
  BlockFacts facts;
  std::vector<std::uint8_t> start(fmt::kBlockHeaderSize + header_.recordSize);
  std::size_t got = 0;
  try {
    got = file_.readAt(blockOffset(number), start.data(), start.size());
  } catch (const platform::SystemError&) {
    return facts;
  }
  if (got < fmt::kBlockHeaderSize) return facts;
  start.resize(got);
  facts.head = fmt::DecodeBlockHeader(start);
  const BlockJudgement judged = JudgeBlock(start, header_);
  facts.kind = !judged.count ? BlockFacts::Kind::kRejected
               : *judged.count == 0 ? BlockFacts::Kind::kEmpty
                                    : BlockFacts::Kind::kData;
  if (keySize_ > 0 && got >= fmt::kBlockHeaderSize + keySize_)
    facts.firstKey.assign(start.begin() + fmt::kBlockHeaderSize, start.begin() + fmt::kBlockHeaderSize + keySize_);
  return facts;
}

// A block that can start the chain: no back link and records in it.
bool TableReader::startsChain(std::uint32_t number) {
  const BlockFacts facts = readFacts(number);
  return facts.kind == BlockFacts::Kind::kData && facts.head.prev == 0;
}

// Blocks reached from head by next links whose back links agree. Every
// block has one back link, so chains from different heads never share a
// block and all the walks together read each block header at most once.
std::uint32_t TableReader::chainLength(std::uint32_t head, std::vector<bool>& seen) {
  std::uint32_t length = 0;
  std::uint32_t prev = 0;
  for (std::uint32_t n = head; n != 0 && n <= stats_.physicalBlocks && !seen[n];) {
    const auto block = readBlockHeader(n);
    if (!block || block->prev != prev) break;
    seen[n] = true;
    ++length;
    prev = n;
    n = block->next;
  }
  return length;
}

std::uint32_t TableReader::chooseChainHead() {
  const std::uint32_t physical = stats_.physicalBlocks;
  const std::uint32_t hint = header_.firstBlock;
  const bool hintInFile = hint >= 1 && hint <= physical;
  if (hintInFile && startsChain(hint)) return hint;
  stats_.chainHeadSearched = true;
  std::vector<bool> seen(physical + 1, false);
  std::uint32_t best = 0;
  std::uint32_t bestLength = 0;
  for (std::uint32_t n = 1; n <= physical; ++n) {
    if (seen[n] || !startsChain(n)) continue;
    const std::uint32_t length = chainLength(n, seen);
    if (length > bestLength) {
      best = n;
      bestLength = length;
    }
  }
  if (best != 0) return best;
  // An empty table may keep an empty block; a damaged one ends the walk at
  // once and leaves every block to the rest pass.
  return hintInFile ? hint : (physical > 0 ? 1 : 0);
}

bool TableReader::enterNextChainBlock() {
  if (chainPrev_ == 0 && stats_.chainEnd.empty()) chainNext_ = chooseChainHead();
  const std::uint32_t number = chainNext_;
  if (number == 0) {
    endChain("end of chain");
    return false;
  }
  const std::string from = chainPrev_ == 0 ? std::string("the header")
                                            : "block " + std::to_string(chainPrev_);
  if (number > stats_.physicalBlocks) {
    endChain(from + " links to block " + std::to_string(number) + ", beyond the file's " +
             std::to_string(stats_.physicalBlocks) + " blocks");
    return false;
  }
  if (visited_[number]) {
    endChain("loop: " + from + " links back to block " + std::to_string(number));
    return false;
  }
  if (!loadBlock(number)) {
    endChain("block " + std::to_string(number) + " cannot be read");
    return false;
  }
  const fmt::BlockHeader head = fmt::DecodeBlockHeader(fmt::Bytes(block_, blockBytes_));
  if (head.prev != chainPrev_) {
    endChain("block " + std::to_string(number) + " links back to block " +
             std::to_string(head.prev) + ", not to " + std::to_string(chainPrev_));
    return false;
  }
  visited_[number] = true;
  heads_[number] = head;
  ++stats_.chainBlocks;
  if (stats_.firstChainBlock == 0) stats_.firstChainBlock = number;
  stats_.lastChainBlock = number;
  chainPrev_ = number;
  chainNext_ = head.next;
  takeBlock(number, true);
  return true;
}

// Bytes after the last block that can be read as one: fewer than a block
// header, or every block past block 65535.
void TableReader::noteTrailingBytes() {
  const std::uint64_t start = blockOffset(stats_.physicalBlocks + 1);
  if (stats_.partialLastBlock || stats_.fileLength <= start) return;
  SalvageEntry entry;
  entry.reason = SalvageReason::kTrailingBytes;
  entry.offset = start;
  entry.block = stats_.physicalBlocks + 1;
  entry.records = 0;
  entry.length = stats_.fileLength - start;
  entry.detail = std::to_string(entry.length) + " bytes after the last block";
  entry.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(entry.length, header_.blockSize())));
  try {
    entry.bytes.resize(file_.readAt(start, entry.bytes.data(), entry.bytes.size()));
  } catch (const platform::SystemError&) {
    entry.bytes.clear();
  }
  report_.add(std::move(entry));
}

// The blocks the chain did not reach: rejected ones are counted now, in
// the order of the file; the others are read in the order their links give.
void TableReader::planRest() {
  const std::uint32_t physical = stats_.physicalBlocks;
  bool unread = false;
  for (std::uint32_t n = 1; n <= physical && !unread; ++n) unread = !visited_[n];
  if (unread) {
    std::vector<BlockFacts> facts(physical + 1);
    for (std::uint32_t n = 1; n <= physical; ++n) {
      if (visited_[n]) {
        facts[n].kind = BlockFacts::Kind::kData;
        facts[n].head = heads_[n];
        facts[n].inChain = true;
      } else {
        facts[n] = readFacts(n);
      }
    }
    rest_ = OrderRest(facts, chainPrev_, keySize_ > 0);
    std::vector<bool> copy(physical + 1, false);
    for (const RestOrder::Copy& c : rest_.headerCopies) copy[c.block] = true;
    for (std::uint32_t n = 1; n <= physical; ++n) {
      if (visited_[n]) continue;
      if (facts[n].kind == BlockFacts::Kind::kEmpty) ++stats_.emptyBlocks;
      if (facts[n].kind != BlockFacts::Kind::kRejected && facts[n].kind != BlockFacts::Kind::kAbsent && !copy[n]) continue;
      visited_[n] = true;
      loadBlock(n);
      if (copy[n]) {
        for (const RestOrder::Copy& c : rest_.headerCopies)
          if (c.block == n)
            reject(n, false, SalvageReason::kHeaderCopy,
                   "its links claim the place of block " + std::to_string(c.original));
      } else if (blockBytes_ < fmt::kBlockHeaderSize) {
        reject(n, false, SalvageReason::kBadRecordCount, "its header cannot be read");
      } else {
        const BlockJudgement judged = JudgeBlock(fmt::Bytes(block_, blockBytes_), header_);
        reject(n, false, judged.why, judged.detail);
      }
    }
  }
  noteTrailingBytes();
}

bool TableReader::enterNextRestBlock() {
  while (restAt_ < rest_.blocks.size()) {
    const RestOrder::Step step = rest_.blocks[restAt_++];
    if (visited_[step.block]) continue;
    visited_[step.block] = true;
    loadBlock(step.block);
    if (!takeBlock(step.block, false)) continue;
    ++stats_.orphanBlocksRead;
    if (!step.placed) {
      SalvageEntry entry;
      entry.reason = SalvageReason::kUnplacedBlock;
      entry.offset = blockOffset(step.block);
      entry.block = step.block;
      entry.length = blockBytes_;
      entry.records = 0;
      for (SlotVerdict v : verdicts_)
        if (v == SlotVerdict::kKeep || v == SlotVerdict::kKeyOutOfOrder) ++entry.records;
      entry.detail = "no link places this block";
      report_.add(std::move(entry));
    }
    return true;
  }
  return false;
}

}  // namespace goodsfix::engine
