/*
 * Compares the leaves of a primary index with the data blocks of its table and returns no reason,
 * or a single one, for calling them mismatched. CompareIndex() reads the leaves first and stops
 * there if the index is damaged or unreadable. Differences() then pairs leaves and blocks by block
 * number, and its first finding is reported along with the totals of both sides.
 */
#include "tables/index_match.h"

#include <map>
#include <set>

#include "platform/files.h"
#include "tables/engine/key_order.h"
#include "tables/format/px_reader.h"

namespace goodsfix {

namespace fmt = goodsfix::format;

namespace {

std::string Counted(std::size_t blocks, std::uint64_t records) {
  return std::to_string(blocks) + (blocks == 1 ? " block" : " blocks") + " with " +
         std::to_string(records) + (records == 1 ? " record" : " records");
}

// Every disagreement between the leaves and the blocks, in block order.
std::vector<std::string> Differences(const std::vector<fmt::IndexEntry>& leaves,
                                     const std::vector<DataBlockSummary>& blocks) {
  // Points into the caller's blocks. Those without records are left out, so a leaf that names one
  // is a difference and their absence from the index is not.
  std::map<std::uint32_t, const DataBlockSummary*> byBlock;
  for (const auto& b : blocks)
    if (b.records > 0) byBlock[b.block] = &b;
  // emplace keeps the first finding for a block, so each block number counts once, and the map
  // puts the findings in block order.
  std::map<std::uint32_t, std::string> found;
  std::set<std::uint32_t> listed;
  for (const fmt::IndexEntry& leaf : leaves) {
    const std::string name = "block " + std::to_string(leaf.block);
    const auto it = byBlock.find(leaf.block);
    // The insert also marks the block as listed for the second loop. Leaves 1, 2, 2 against filled
    // blocks 1, 2, 3 give "twice" for block 2 and "not in it" for block 3.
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

std::vector<std::string> CompareIndex(const std::string& indexPath, const fmt::TableHeader& table,
                                      const std::vector<DataBlockSummary>& blocks) {
  std::vector<fmt::IndexEntry> leaves;
  try {
    platform::File file = platform::File::Open(indexPath, platform::OpenMode::kRead);
    const fmt::IndexReadAt read = [&file](std::uint64_t offset, fmt::MutableBytes out) {
      return file.readAt(offset, out.data(), out.size());
    };
    fmt::PrimaryIndexLeaves index =
        fmt::ReadPrimaryIndex(file.size(), read, table.primaryKeyFields, engine::KeyLayoutOf(table).size);
    if (!index.problem.empty()) return {"the .PX is damaged: " + index.problem};
    leaves = std::move(index.leaves);
  } catch (const platform::SystemError& e) {
    // Covers a failure to open the index as well as one while reading it.
    return {"the .PX cannot be read: " + e.systemText()};
  }
  const std::vector<std::string> differences = Differences(leaves, blocks);
  if (differences.empty()) return {};
  std::uint64_t indexRecords = 0, tableRecords = 0;
  std::size_t tableBlocks = 0;
  for (const fmt::IndexEntry& leaf : leaves) indexRecords += leaf.records;
  for (const auto& b : blocks) {
    tableRecords += b.records;
    tableBlocks += b.records > 0 ? 1 : 0;
  }
  std::string reason = "the .PX does not match the table (it lists " + Counted(leaves.size(), indexRecords) +
                       ", the table has " + Counted(tableBlocks, tableRecords) + "): " + differences.front();
  // With differences in three blocks, the text gives the first and ends in "and 2 more".
  if (differences.size() > 1) reason += ", and " + std::to_string(differences.size() - 1) + " more";
  return {reason};
}

}  // namespace goodsfix
