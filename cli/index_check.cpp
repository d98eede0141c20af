/*
 * Compares a table's primary index with the summaries of its data blocks. CompareIndex has
 * IndexReader check the index header and walk the tree from its root, gathering the leaf entries;
 * Differences then matches these with the blocks by block number. The result is empty when both
 * agree, otherwise one sentence. An index that cannot be read or whose tree is damaged is reported
 * as such and never reaches the comparison.
 */
#include "cli/index_check.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/files.h"
#include "tables/format/data_block.h"

namespace goodsfix::cli {

namespace fmt = goodsfix::format;

namespace {

constexpr std::uint8_t kIndexFileType = 1;
constexpr std::size_t kEntryTail = 6;  // block number, count, reserved word

// One entry of a level 1 index block: the first key of a data block, the block's number and its
// record count.
struct Leaf {
  std::vector<std::uint8_t> key;
  std::uint32_t block = 0;
  std::uint32_t records = 0;
};

// A word in the data encoding: big-endian with the top bit flipped.
std::int32_t DataWord(const std::uint8_t* p) {
  // The bytes 80 05 become 0x0005, which is 5; 7F FF become 0xFFFF, which the cast to a signed
  // word turns into -1.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(((p[0] ^ 0x80u) << 8) | p[1]));
}

// The leaves of a .PX, read from its root down; problem_ says why not.
class IndexReader {
 public:
  // The walk needs header_ and blocks_, so it starts only when readHeader has accepted the file. A
  // SystemError leaves the constructor and is caught in CompareIndex.
  IndexReader(const std::string& path, const fmt::TableHeader& table)
      : file_(platform::File::Open(path, platform::OpenMode::kRead)), keySize_(KeySize(table)) {
    length_ = file_.size();
    if (readHeader(table)) walk(header_.indexRoot, header_.numIndexLevels);
  }
  // Must be looked at before leaves(): after a problem the list may hold only the entries gathered
  // up to that point.
  const std::string& problem() const { return problem_; }
  const std::vector<Leaf>& leaves() const { return leaves_; }

 private:
  bool fail(std::string problem) {
    // The first problem is kept, so the precise text from a deep block survives the general one
    // its callers add while the recursion unwinds.
    if (problem_.empty()) problem_ = std::move(problem);
    return false;
  }

  bool readHeader(const fmt::TableHeader& table) {
    std::vector<std::uint8_t> bytes(fmt::kFixedHeaderSize);
    if (file_.readAt(0, bytes.data(), bytes.size()) != bytes.size())
      return fail("it is shorter than an index header");
    header_ = fmt::DecodeFixedHeader(bytes);
    if (header_.fileType != kIndexFileType)
      return fail("it is not a primary index (file type " + std::to_string(header_.fileType) + ")");
    // The walk finds the words of an entry by keySize_, so the entry size must be the key plus the
    // tail: a key of 14 bytes needs entries of 20.
    if (header_.numFields != table.primaryKeyFields || header_.recordSize != keySize_ + kEntryTail)
      return fail("its key (" + std::to_string(header_.numFields) + " fields, entries of " +
                  std::to_string(header_.recordSize) + " bytes) is not the table's (" +
                  std::to_string(table.primaryKeyFields) + " fields, entries of " +
                  std::to_string(keySize_ + kEntryTail) + " bytes)");
    // A header size within the file's length also keeps the unsigned subtraction below from
    // wrapping.
    if (header_.maxTableSize < 1 || header_.maxTableSize > 32 || header_.headerSize < fmt::kFixedHeaderSize ||
        header_.headerSize > length_)
      return fail("its header is damaged");
    // The engine may leave the last block short, as in a .DB.
    const std::uint64_t blockSize = header_.blockSize();
    const std::uint64_t data = length_ - header_.headerSize;
    // A remainder counts as a block only when a block header fits in it: 5000 bytes in blocks of
    // 2048 are two whole blocks and 904 bytes over, which make a third if they can hold the
    // header.
    const std::uint64_t blocks = data / blockSize + (data % blockSize >= fmt::kBlockHeaderSize ? 1 : 0);
    blocks_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(blocks, fmt::kMaxBlocks));
    return true;
  }

  // The entries of index block number at level (1: leaves).
  bool walk(std::uint32_t number, int level) {
    if (level == 0) return true;  // an empty index
    if (number < 1 || number > blocks_) return fail("it links to index block " + std::to_string(number) +
                                                    ", beyond its " + std::to_string(blocks_) + " blocks");
    // A link back to a block already seen would repeat its entries. As each block is entered once,
    // the walk makes at most blocks_ reads.
    if (!visited_.insert(number).second) return fail("index block " + std::to_string(number) + " is reached twice");
    // Filled with zeros first, so the part of a short last block that the file does not hold reads
    // as zeros.
    std::vector<std::uint8_t> block(header_.blockSize(), 0);
    file_.readAt(fmt::BlockOffset(header_.headerSize, block.size(), number), block.data(), block.size());
    const std::size_t entrySize = header_.recordSize;
    // The count is checked against the block's capacity, which keeps the entry pointers below
    // inside the buffer.
    const auto count = fmt::RecordsInBlock(fmt::DecodeBlockHeader(block).addDataSize, entrySize,
                                           fmt::BlockCapacity(block.size(), entrySize));
    if (!count) return fail("index block " + std::to_string(number) + " has no valid entry count");
    for (std::size_t i = 0; i < *count; ++i) {
      const std::uint8_t* entry = block.data() + fmt::kBlockHeaderSize + i * entrySize;
      const std::int32_t target = DataWord(entry + keySize_);
      const std::int32_t records = DataWord(entry + keySize_ + 2);
      // Above the leaves the target is an index block one level down, and the record count is not
      // used. The sign is tested before the cast, which would turn -1 into a huge block number.
      if (level > 1) {
        if (target < 1 || !walk(static_cast<std::uint32_t>(target), level - 1)) return fail("it is damaged");
      } else {
        // At the leaves the target is a data block. Negative words become 0 here, and Differences
        // judges the numbers.
        leaves_.push_back({std::vector<std::uint8_t>(entry, entry + keySize_),
                           static_cast<std::uint32_t>(std::max(target, 0)),
                           static_cast<std::uint32_t>(std::max(records, 0))});
      }
    }
    return true;
  }

  platform::File file_;
  std::size_t keySize_;
  std::uint64_t length_ = 0;
  fmt::TableHeader header_;
  // The highest block number a link may name.
  std::uint32_t blocks_ = 0;
  std::set<std::uint32_t> visited_;
  std::vector<Leaf> leaves_;
  std::string problem_;
};

std::string Counted(std::size_t blocks, std::uint64_t records) {
  return std::to_string(blocks) + (blocks == 1 ? " block" : " blocks") + " with " +
         std::to_string(records) + (records == 1 ? " record" : " records");
}

// Every disagreement between the leaves and the blocks, in block order.
std::vector<std::string> Differences(const std::vector<Leaf>& leaves,
                                     const std::vector<DataBlockSummary>& blocks) {
  // Blocks without records are left out, so a leaf that names one is reported and their absence
  // from the index is not. The pointers refer to the caller's vector, which must stay unchanged
  // meanwhile.
  std::map<std::uint32_t, const DataBlockSummary*> byBlock;
  for (const auto& b : blocks)
    if (b.records > 0) byBlock[b.block] = &b;
  // Sorted by block number, which gives the result its order. As emplace keeps the text already
  // there, a block gets one message even when several tests fail for it.
  std::map<std::uint32_t, std::string> found;
  std::set<std::uint32_t> listed;
  for (const Leaf& leaf : leaves) {
    const std::string name = "block " + std::to_string(leaf.block);
    const auto it = byBlock.find(leaf.block);
    // This insertion comes first in the chain so that it runs for each leaf; the loop over byBlock
    // relies on listed being complete.
    if (!listed.insert(leaf.block).second) found.emplace(leaf.block, "it lists " + name + " twice");
    else if (it == byBlock.end()) found.emplace(leaf.block, "it lists " + name + ", which holds no records");
    else if (it->second->records != leaf.records)
      found.emplace(leaf.block, "it gives " + name + " " + std::to_string(leaf.records) +
                                    " records, the block holds " + std::to_string(it->second->records));
    else if (it->second->firstKey != leaf.key)
      found.emplace(leaf.block, "its first key of " + name + " is not the block's");
  }
  for (const auto& [number, block] : byBlock)
    if (listed.count(number) == 0)
      found.emplace(number, "block " + std::to_string(number) + " (" + std::to_string(block->records) +
                                " records) is not in it");
  std::vector<std::string> list;
  for (auto& [number, text] : found) list.push_back(std::move(text));
  return list;
}

}  // namespace

// Measures from the start of the record to the end of the last key field: an offset of 10 and a
// width of 4 give 14. A table without a key gives 0, and a key count beyond the field list makes
// at() throw.
std::size_t KeySize(const fmt::TableHeader& table) {
  if (table.primaryKeyFields <= 0) return 0;
  const fmt::Field& last = table.fields.at(static_cast<std::size_t>(table.primaryKeyFields) - 1);
  return last.offset + last.width;
}

std::vector<std::string> CompareIndex(const std::string& indexPath, const fmt::TableHeader& table,
                                      const std::vector<DataBlockSummary>& blocks) {
  std::vector<Leaf> leaves;
  try {
    const IndexReader index(indexPath, table);
    if (!index.problem().empty()) return {"the .PX is damaged: " + index.problem()};
    // Copied out because the reader lives only inside the try block.
    leaves = index.leaves();
  } catch (const platform::SystemError& e) {
    return {"the .PX cannot be read: " + e.systemText()};
  }
  const std::vector<std::string> differences = Differences(leaves, blocks);
  if (differences.empty()) return {};
  std::uint64_t indexRecords = 0, tableRecords = 0;
  std::size_t tableBlocks = 0;
  for (const Leaf& leaf : leaves) indexRecords += leaf.records;
  for (const auto& b : blocks) {
    tableRecords += b.records;
    // Counts blocks by the same rule as Differences, so empty ones do not swell the total set
    // against the leaves.
    tableBlocks += b.records > 0 ? 1 : 0;
  }
  std::string reason = "the .PX does not match the table (it lists " + Counted(leaves.size(), indexRecords) +
                       ", the table has " + Counted(tableBlocks, tableRecords) + "): " + differences.front();
  // With three differences the sentence gives the one of the lowest block number and ends in ",
  // and 2 more".
  if (differences.size() > 1) reason += ", and " + std::to_string(differences.size() - 1) + " more";
  return {reason};
}

}  // namespace goodsfix::cli
