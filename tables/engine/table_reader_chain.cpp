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
    if (source_.readAt(blockOffset(number), bytes, sizeof bytes) != sizeof bytes) return std::nullopt;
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
    got = source_.readAt(blockOffset(number), start.data(), start.size());
  } catch (const platform::SystemError&) {
    return facts;
  }
  if (got < fmt::kBlockHeaderSize) return facts;
  start.resize(got);
  facts.head = fmt::DecodeBlockHeader(start);
  const BlockJudgement judged = JudgeBlock(start, blockOffset(number), header_);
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
    chainWhole_ = chainPrev_ != 0;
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

// What the links of the blocks holding records name: the blocks inside
// the file they name, and the highest block number they name (it may lie
// past the end of a file cut short). Free blocks keep stale links, and a
// block without a count a damaged header: neither is asked.
struct TableReader::Links {
  std::vector<bool> named;
  std::uint32_t highest = 0;
  std::uint32_t from = 0;  // the block whose link names highest

  void note(std::uint32_t block, const fmt::BlockHeader& head) {
    for (const std::uint32_t to : {std::uint32_t{head.next}, std::uint32_t{head.prev}}) {
      if (to < named.size()) named[to] = true;
      if (to > highest) highest = to, from = block;
    }
  }
};

TableReader::Links TableReader::linksOfBlocksWithRecords(const std::vector<BlockFacts>* facts) const {
  const std::uint32_t physical = stats_.physicalBlocks;
  const std::size_t capacity = fmt::BlockCapacity(header_.blockSize(), header_.recordSize);
  Links links;
  links.named.assign(physical + 1, false);
  for (std::uint32_t n = 1; n <= physical; ++n) {
    if (visited_[n]) {
      const auto count = fmt::RecordsInBlock(heads_[n].addDataSize, header_.recordSize, capacity);
      if (count && *count > 0) links.note(n, heads_[n]);
    } else if (facts != nullptr && (*facts)[n].kind == BlockFacts::Kind::kData) {
      links.note(n, (*facts)[n].head);
    }
  }
  return links;
}

// Bytes after the last block that can be read as one: fewer than a block
// header, or every block past block 65535. No part of the table when the
// chain runs whole and no link names a block past the file's end.
void TableReader::noteTrailingBytes(const Links& links) {
  const std::uint64_t start = blockOffset(stats_.physicalBlocks + 1);
  if (stats_.partialLastBlock || stats_.fileLength <= start) return;
  stats_.trailingBytes = true;
  SalvageEntry entry;
  const bool outside = chainWhole_ && links.highest <= stats_.physicalBlocks;
  entry.reason = outside ? SalvageReason::kNotInTable : SalvageReason::kTrailingBytes;
  entry.offset = start;
  entry.block = stats_.physicalBlocks + 1;
  entry.records = 0;
  entry.length = stats_.fileLength - start;
  entry.detail = std::to_string(entry.length) + " bytes after the last block";
  if (outside) entry.detail += ", which no link names";
  entry.bytes.resize(static_cast<std::size_t>(std::min<std::uint64_t>(entry.length, header_.blockSize())));
  try {
    entry.bytes.resize(source_.readAt(start, entry.bytes.data(), entry.bytes.size()));
  } catch (const platform::SystemError&) {
    entry.bytes.clear();
  }
  report_.add(std::move(entry));
}

// A link naming a block past the file's end: the file held at least that
// many blocks and was cut short. Every block from the end of the file up to
// the highest one named is lost (a few bytes of the first of them may be
// left: they are the trailing bytes).
void TableReader::noteBlocksCutOff(const Links& links) {
  std::uint32_t first = stats_.physicalBlocks + 1;
  if (!stats_.partialLastBlock && stats_.fileLength > blockOffset(first)) ++first;
  if (links.highest < first || stats_.blocksBeyondLimit > 0) return;
  SalvageEntry entry;
  entry.reason = SalvageReason::kBlocksCutOff;
  entry.offset = stats_.fileLength;
  entry.block = first;
  entry.blocks = links.highest - first + 1;
  entry.records = 0;
  entry.length = static_cast<std::uint64_t>(entry.blocks) * header_.blockSize();
  entry.detail = "block " + std::to_string(links.from) + " links to block " + std::to_string(links.highest) +
                 "; the file ends after block " + std::to_string(stats_.physicalBlocks) +
                 ": at least " + std::to_string(entry.blocks) +
                 (entry.blocks == 1 ? " block is missing" : " blocks are missing");
  report_.add(std::move(entry));
}

// The blocks the chain did not reach: rejected ones are counted now, in
// the order of the file; the others are read in the order their links give.
void TableReader::planRest() {
  const std::uint32_t physical = stats_.physicalBlocks;
  bool unread = false;
  for (std::uint32_t n = 1; n <= physical && !unread; ++n) unread = !visited_[n];
  Links links;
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
    links = linksOfBlocksWithRecords(&facts);
    rest_ = OrderRest(facts, chainPrev_, keySize_ > 0);
    rejectRest(facts, links);
  } else {
    links = linksOfBlocksWithRecords(nullptr);
  }
  noteTrailingBytes(links);
  noteBlocksCutOff(links);
}

// Rejects the blocks outside the chain that give no records, and the copies
// of another block's header. One that no link names, while the chain runs
// whole, is no part of the table (junk after it, a damaged free block).
void TableReader::rejectRest(const std::vector<BlockFacts>& facts, const Links& links) {
  const std::uint32_t physical = stats_.physicalBlocks;
  std::vector<std::uint32_t> copyOf(physical + 1, 0);
  for (const RestOrder::Copy& c : rest_.headerCopies) copyOf[c.block] = c.original;
  for (std::uint32_t n = 1; n <= physical; ++n) {
    if (visited_[n]) continue;
    if (facts[n].kind == BlockFacts::Kind::kEmpty) ++stats_.emptyBlocks;
    const bool unusable = facts[n].kind == BlockFacts::Kind::kRejected || facts[n].kind == BlockFacts::Kind::kAbsent;
    if (!unusable && copyOf[n] == 0) continue;
    visited_[n] = true;
    loadBlock(n);
    if (copyOf[n] != 0) {
      reject(n, false, SalvageReason::kHeaderCopy, "its links claim the place of block " + std::to_string(copyOf[n]));
      continue;
    }
    BlockJudgement judged;
    if (blockBytes_ < fmt::kBlockHeaderSize) {
      judged.detail = "its header cannot be read";
    } else {
      judged = JudgeBlock(fmt::Bytes(block_, blockBytes_), blockOffset(n), header_);
    }
    if (chainWhole_ && !links.named[n]) {
      reject(n, false, SalvageReason::kNotInTable, "no link names it (" + judged.detail + ")");
    } else {
      reject(n, false, judged.why, judged.detail);
    }
  }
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
        if (Taken(v)) ++entry.records;
      entry.detail = "no link places this block";
      report_.add(std::move(entry));
    }
    return true;
  }
  return false;
}

}  // namespace goodsfix::engine
