// How the reader finds the start of the chain when the header's first block
// does not start one, and how it orders the blocks outside the chain; the
// rules are in table_reader.h.
#include <vector>

#include "tables/engine/table_reader.h"

namespace goodsfix::engine {

namespace fmt = goodsfix::format;

// A block that can start the chain: no back link and records in it.
bool TableReader::startsChain(std::uint32_t number) {
  const auto head = readBlockHeader(number);
  if (!head || head->prev != 0) return false;
  const auto count = fmt::RecordsInBlock(head->addDataSize, header_.recordSize,
                                         fmt::BlockCapacity(header_.blockSize(), header_.recordSize));
  return count && *count > 0;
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
  return hintInFile ? hint : (physical > 0 ? 1 : 0);
}

// After an orphan block, the block its next link names, if that block is
// not read yet and links back to it.
void TableReader::followFragment(std::uint32_t number) {
  if (blockBytes_ < fmt::kBlockHeaderSize) return;
  const std::uint32_t next = fmt::DecodeBlockHeader(fmt::Bytes(block_.data(), blockBytes_)).next;
  if (next == 0 || next > stats_.physicalBlocks || visited_[next]) return;
  const auto head = readBlockHeader(next);
  if (head && head->prev == number) orphanPending_ = next;
}

// The unread block whose back link names number: after a block whose own
// header is damaged, the rest of the chain still points back at it.
std::uint32_t TableReader::findSuccessor(std::uint32_t number) {
  for (std::uint32_t n = 1; n <= stats_.physicalBlocks; ++n) {
    if (visited_[n]) continue;
    const auto head = readBlockHeader(n);
    if (head && head->prev == number) return n;
  }
  return 0;
}

}  // namespace goodsfix::engine
