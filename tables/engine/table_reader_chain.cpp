// How the reader walks the chain, finds its start when the header's first
// block does not start one, and reads the blocks the chain did not reach;
// the rules are in table_reader.h.
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "tables/engine/table_reader.h"
#include "tables/format/field_codec.h"

namespace goodsfix::engine {

namespace fmt = goodsfix::format;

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
  // A count no block can hold, in a block whose links could be this file's
  // and whose first record looks like one: the block holds records
  // (takePastImpossibleCount takes them).
  if (!judged.count && judged.why == SalvageReason::kBadRecordCount && linksInFile(facts.head) &&
      got == start.size()) {
    const fmt::Bytes first(start.data() + fmt::kBlockHeaderSize, header_.recordSize);
    if (!fmt::IsAllZero(first) && !values_->badField(first)) {
      facts.kind = BlockFacts::Kind::kData;
      facts.countDamaged = true;
    }
  }
  if (keySize_ > 0 && got >= fmt::kBlockHeaderSize + keySize_)
    facts.firstKey.assign(start.begin() + fmt::kBlockHeaderSize, start.begin() + fmt::kBlockHeaderSize + keySize_);
  return facts;
}

// A block that can start the chain: no back link and records in it.
bool TableReader::startsChain(std::uint32_t number) {
  const BlockFacts facts = readFacts(number);
  return facts.kind == BlockFacts::Kind::kData && facts.head.prev == 0;
}

// Blocks reached from head by next links whose back links agree, as the
// headers in facts give them (a block whose header could not be read ends
// the walk). Every block has one back link, so chains from different heads
// never share a block.
std::uint32_t TableReader::chainLength(std::uint32_t head, const std::vector<BlockFacts>& facts,
                                       std::vector<bool>& seen) const {
  std::uint32_t length = 0;
  std::uint32_t prev = 0;
  for (std::uint32_t n = head; n != 0 && n <= stats_.physicalBlocks && !seen[n];) {
    const BlockFacts& block = facts[n];
    if (block.kind == BlockFacts::Kind::kAbsent || block.head.prev != prev) break;
    seen[n] = true;
    ++length;
    prev = n;
    n = block.head.next;
  }
  return length;
}

// The table's first block is named by no other block's next link: a block
// without a back link that another data block links forward to lost its
// back link (a zeroed prev), and starts no chain of its own while a block
// no link names does. Among the starts left, the longest chain.
std::uint32_t TableReader::chooseChainHead() {
  const std::uint32_t physical = stats_.physicalBlocks;
  const std::uint32_t hint = header_.firstBlock;
  const bool hintInFile = hint >= 1 && hint <= physical;
  if (hintInFile && startsChain(hint)) return hint;
  stats_.chainHeadSearched = true;
  // One read of each block's header and first record serves both the
  // starts and the walks along the chains.
  std::vector<BlockFacts> facts(physical + 1);
  std::vector<bool> starts(physical + 1, false);
  std::vector<bool> namedByNext(physical + 1, false);
  for (std::uint32_t n = 1; n <= physical; ++n) {
    facts[n] = readFacts(n);
    if (facts[n].kind != BlockFacts::Kind::kData) continue;
    starts[n] = facts[n].head.prev == 0;
    if (facts[n].head.next != n && facts[n].head.next <= physical) namedByNext[facts[n].head.next] = true;
  }
  bool unnamed = false;
  for (std::uint32_t n = 1; n <= physical && !unnamed; ++n) unnamed = starts[n] && !namedByNext[n];
  // Every start named by a next link lost its back link mid-chain; the
  // first block is then the one whose own header is damaged, and the
  // header's first block is the place to begin (the rest pass places the
  // others by their links).
  if (!unnamed && hintInFile && facts[hint].kind != BlockFacts::Kind::kData) return hint;
  std::vector<bool> seen(physical + 1, false);
  std::uint32_t best = 0;
  std::uint32_t bestLength = 0;
  for (std::uint32_t n = 1; n <= physical; ++n) {
    if (seen[n] || !starts[n] || (unnamed && namedByNext[n])) continue;
    const std::uint32_t length = chainLength(n, facts, seen);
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
    // A 0 link ends the chain only as a block not rejected has it: the
    // links of a block rejected (a zeroed header and first record, a count
    // no block holds) prove nothing.
    chainWhole_ = chainPrev_ != 0 && chainLastSound_;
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
  // Nor do the links of a block whose count is damaged.
  chainLastSound_ = !blockRejected_ && !countImpossible_ && !firstZeroed_;
  return true;
}

// What the links of the blocks holding records name: the blocks inside
// the file they name. Free blocks keep stale links, and a block without a
// count a damaged header: neither is asked.
struct TableReader::Links {
  std::vector<bool> named;

  void note(const fmt::BlockHeader& head) {
    for (const std::uint32_t to : {std::uint32_t{head.next}, std::uint32_t{head.prev}})
      if (to < named.size()) named[to] = true;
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
      if (count && *count > 0) links.note(heads_[n]);
    } else if (facts != nullptr && (*facts)[n].kind == BlockFacts::Kind::kData) {
      links.note((*facts)[n].head);
    }
  }
  return links;
}

// The links past the file's end from the ends of the order (the chain's
// last block, the placed runs after it), judged. A link there shows blocks
// lost past the end only where the file agrees or another such link does
// (two links name one block): one link naming a block far past the end may
// be damaged. The file agrees with a next link naming the very block after
// its last (a file cut at a block's start), and with a back link naming it
// only when the file ends inside a block (a cut there leaves a part): a
// last block whose back link names the block after the file's end, while
// the block before it links to it, is one link against another.
TableReader::CutEvidence TableReader::judgeLinksPastEnd(std::vector<RestOrder::LinkPastEnd> links) const {
  const std::uint32_t justPast = stats_.physicalBlocks + 1;
  const bool endsInsideBlock = stats_.partialLastBlock || stats_.fileLength > blockOffset(justPast);
  CutEvidence evidence;
  for (const RestOrder::LinkPastEnd& link : links) {
    const auto agreeing = std::count_if(links.begin(), links.end(),
                                        [&](const RestOrder::LinkPastEnd& other) { return other.to == link.to; });
    if ((link.to == justPast && (link.next || endsInsideBlock)) || agreeing > 1) {
      if (link.to > evidence.lastLost) evidence.lastLost = link.to, evidence.from = link.block;
    } else {
      evidence.unproven.push_back(link);
    }
  }
  return evidence;
}

// Bytes after the last block that can be read as one: fewer than a block
// header, or every block past block 65535. No part of the table when the
// chain runs whole and no link shows blocks lost past the file's end.
void TableReader::noteTrailingBytes(const CutEvidence& cut) {
  const std::uint64_t start = blockOffset(stats_.physicalBlocks + 1);
  if (stats_.partialLastBlock || stats_.fileLength <= start) return;
  stats_.trailingBytes = true;
  SalvageEntry entry;
  const bool outside = chainWhole_ && cut.lastLost == 0;
  entry.reason = outside ? SalvageReason::kNotInTable : SalvageReason::kTrailingBytes;
  entry.offset = start;
  entry.block = stats_.physicalBlocks + 1;
  entry.records = 0;
  entry.length = stats_.fileLength - start;
  entry.heldAtMost = static_cast<std::uint32_t>(std::min<std::uint64_t>(entry.length / header_.recordSize, std::numeric_limits<std::uint32_t>::max()));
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

// Links that show blocks past the file's end: the file held at least that
// many blocks and was cut short. Every block from the end of the file up to
// the highest one shown is lost (a few bytes of the first of them may be
// left: they are the trailing bytes).
void TableReader::noteBlocksCutOff(const CutEvidence& cut) {
  std::uint32_t first = stats_.physicalBlocks + 1;
  if (!stats_.partialLastBlock && stats_.fileLength > blockOffset(first)) ++first;
  if (cut.lastLost < first || stats_.blocksBeyondLimit > 0) return;
  SalvageEntry entry;
  entry.reason = SalvageReason::kBlocksCutOff;
  entry.offset = stats_.fileLength;
  entry.block = first;
  entry.blocks = cut.lastLost - first + 1;
  entry.records = 0;
  entry.heldAtLeast = 1;  // the block a link names held records; how many, nothing tells
  entry.length = static_cast<std::uint64_t>(entry.blocks) * header_.blockSize();
  entry.detail = "block " + std::to_string(cut.from) + " links to block " + std::to_string(cut.lastLost) +
                 "; the file ends after block " + std::to_string(stats_.physicalBlocks) +
                 ": at least " + std::to_string(entry.blocks) +
                 (entry.blocks == 1 ? " block is missing" : " blocks are missing");
  report_.add(std::move(entry));
}

// A chain that breaks, or blocks with records outside it, while no block
// was left out: every record is kept, but some links disagree and the
// order rests on those that agree. One entry says where.
void TableReader::noteDamagedLinks(const CutEvidence& cut) {
  // Where blocks were left out, the loss says the chain broke; links past
  // the end that show nothing are told all the same.
  const bool told = report_.blocksRejected() > 0;
  const bool chainBroken = !chainWhole_ && stats_.chainBlocks > 0 && !told;
  const bool outside = !rest_.blocks.empty() && !told;
  if (!chainBroken && !outside && cut.unproven.empty()) return;
  std::string detail;
  auto add = [&](const std::string& part) { detail += (detail.empty() ? "" : "; ") + part; };
  if (chainBroken) add("the chain ends: " + stats_.chainEnd);
  if (outside)
    add(std::to_string(rest_.blocks.size()) + (rest_.blocks.size() == 1 ? " block" : " blocks") +
        " with records outside the chain, placed by their links");
  for (const RestOrder::LinkPastEnd& link : cut.unproven)
    add("block " + std::to_string(link.block) + (link.next ? " links to block " : " links back to block ") +
        std::to_string(link.to) + " past the file's end, which no other link names: a damaged link, or blocks lost");
  SalvageEntry entry;
  entry.reason = SalvageReason::kDamagedLinks;
  entry.block = stats_.lastChainBlock != 0 ? stats_.lastChainBlock : (rest_.blocks.empty() ? 1 : rest_.blocks[0].block);
  entry.offset = blockOffset(entry.block);
  entry.records = 0;
  entry.length = 0;
  entry.detail = std::move(detail);
  report_.add(std::move(entry));
}

// The blocks the chain did not reach: rejected ones are counted now, in
// the order of the file; the others are read in the order their links give.
void TableReader::planRest() {
  const std::uint32_t physical = stats_.physicalBlocks;
  bool unread = false;
  for (std::uint32_t n = 1; n <= physical && !unread; ++n) unread = !visited_[n];
  Links links;
  std::vector<RestOrder::LinkPastEnd> pastEnd;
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
    // A block whose count is damaged that no link names while the chain
    // runs whole is a free block (whatever it holds): no part of the table.
    for (std::uint32_t n = 1; n <= physical; ++n)
      if (!visited_[n] && facts[n].countDamaged && chainWhole_ && !links.named[n])
        facts[n].kind = BlockFacts::Kind::kRejected;
    rest_ = OrderRest(facts, chainPrev_, keySize_ > 0);
    pastEnd = rest_.linksPastEnd;
    rejectRest(facts, links);
  } else {
    links = linksOfBlocksWithRecords(nullptr);
    if (chainPrev_ != 0 && heads_[chainPrev_].next > physical)
      pastEnd.push_back({chainPrev_, heads_[chainPrev_].next, true});
  }
  const CutEvidence cut = judgeLinksPastEnd(std::move(pastEnd));
  noteTrailingBytes(cut);
  noteBlocksCutOff(cut);
  noteDamagedLinks(cut);
}

// Rejects the blocks outside the chain that give no records, and the copies
// of another block's header. One that no link names, while the chain runs
// whole, is no part of the table (junk after it, a damaged free block);
// never block 1, which the engine never frees.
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
    if (chainWhole_ && !links.named[n] && n != 1) {
      reject(n, false, SalvageReason::kNotInTable, "no link names it (" + judged.detail + ")");
    } else {
      reject(n, false, judged.why, judged.detail, links.named[n]);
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
      // Records flagged on their own are counted in doubt once, there.
      entry.records = 0;
      for (SlotVerdict v : verdicts_)
        if (v == SlotVerdict::kKeep) ++entry.records;
      entry.detail = "no link places this block";
      report_.add(std::move(entry));
    }
    return true;
  }
  return false;
}

}  // namespace goodsfix::engine
