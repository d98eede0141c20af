/*
 * Turns the results of a finished table read into lines of text, without reading the table itself.
 * ScanInconsistencies joins three sources in a fixed order: header values that differ from the
 * file, faults of the block chain, and rejected blocks. SalvageFindings stands apart and
 * summarises the salvage report by reason. An empty list means that nothing was found.
 */
#include "tables/scan_findings.h"

namespace goodsfix {

namespace fmt = goodsfix::format;

std::vector<std::string> HeaderDisagreements(const engine::TableReader& reader) {
  const fmt::TableHeader& h = reader.header();
  const engine::ScanStats& s = reader.stats();
  std::vector<std::string> found;
  // Adds a line only when the two values differ: 10 records in the header and 8 read give
  // "records: header 10, file 8".
  auto differ = [&](const std::string& what, std::uint64_t header, std::uint64_t file) {
    if (header != file)
      found.push_back(what + ": header " + std::to_string(header) + ", file " + std::to_string(file));
  };
  differ("records", h.numRecords, reader.salvage().recordsRead);
  differ("blocks in the file (0x0C)", h.fileBlocks, s.physicalBlocks);
  differ("blocks in use (0x0A)", h.nextBlock, s.chainBlocks);
  differ("first block (0x0E)", h.firstBlock, s.firstChainBlock);
  differ("last block (0x10)", h.lastBlock, s.lastChainBlock);
  // Both values come from the header here, so the number printed after "file" is the header's own
  // fileBlocks.
  differ("maxBlocks (0x3A)", h.maxBlocks, h.fileBlocks);
  // Widened before multiplying so that the product is formed in 64 bits. A header of 2048 bytes
  // and 3 blocks of 4096 give 14336.
  const std::uint64_t expected = h.headerSize + static_cast<std::uint64_t>(h.fileBlocks) * h.blockSize();
  // The engine may leave the last block short when its records all fit.
  const bool recordsCutOff = reader.salvage().count(engine::SalvageReason::kCutByFileEnd) > 0;
  // A short file is accepted only if its last block is partial, no record was cut off by the
  // file's end, and the block count still matches the header. Otherwise the length is compared
  // like the other values.
  const bool shortLastBlock = s.partialLastBlock && !recordsCutOff && s.physicalBlocks == h.fileBlocks;
  if (!shortLastBlock) differ("file length", expected, s.fileLength);
  if (h.modifiedFlags1 != 0 || h.modifiedFlags2 != 0) found.push_back("rebuild flags set (0x14, 0x2A)");
  // Both words must equal 0x100 plus the version byte, so version 5 needs 0x105 in each. They are
  // compared only when the header has the extension.
  if (h.hasExtension && (h.fileVerID3 != 0x100 + h.fileVersionID || h.fileVerID4 != 0x100 + h.fileVersionID))
    found.push_back("version words at 0x58/0x5A disagree with the version byte");
  return found;
}

std::vector<std::string> ChainFindings(const engine::ScanStats& s) {
  std::vector<std::string> found;
  // Compared by its exact text: if the scan worded a normal end differently, every sound chain
  // would be reported as broken.
  if (s.chainEnd != "end of chain") found.push_back("block chain broken: " + s.chainEnd);
  if (s.orphanBlocksRead > 0)
    found.push_back(std::to_string(s.orphanBlocksRead) + " blocks outside the chain hold " +
                    std::to_string(s.orphanRecords) + " records");
  if (s.blocksBeyondLimit > 0)
    found.push_back(std::to_string(s.blocksBeyondLimit) + " blocks beyond block 65535 cannot be addressed");
  return found;
}

RejectedBlocks RejectedBlocksOf(const engine::TableReader& reader) {
  RejectedBlocks rejected;
  rejected.count = engine::RejectedBlockCount(reader.stats(), reader.salvage());
  // The list holds pointers to the report's entries, not copies, so the reader must outlive the
  // result and its entries must stay unchanged.
  for (const engine::SalvageEntry& entry : reader.salvage().entries) {
    if (rejected.listed.size() == RejectedBlocks::kMaxListed) break;
    if (engine::IsRejectedBlock(entry, reader.stats())) rejected.listed.push_back(&entry);
  }
  return rejected;
}

std::vector<std::string> ScanInconsistencies(const engine::TableReader& reader) {
  std::vector<std::string> found = HeaderDisagreements(reader);
  for (auto& line : ChainFindings(reader.stats())) found.push_back(std::move(line));
  const RejectedBlocks rejected = RejectedBlocksOf(reader);
  for (const engine::SalvageEntry* r : rejected.listed)
    found.push_back("block " + std::to_string(r->block) + " rejected: " + r->detail);
  // With 70 rejected and 64 listed, this adds "6 more blocks rejected". The test also keeps the
  // unsigned subtraction from wrapping.
  if (rejected.count > rejected.listed.size())
    found.push_back(std::to_string(rejected.count - rejected.listed.size()) + " more blocks rejected");
  return found;
}

std::vector<std::string> SalvageFindings(const engine::SalvageReport& report) {
  std::vector<std::string> found;
  // Lines come out in the order of the enum's values, which must run from 0 to kSalvageReasonCount
  // - 1 without gaps for this cast to hold.
  for (std::size_t i = 0; i < engine::kSalvageReasonCount; ++i) {
    const auto reason = static_cast<engine::SalvageReason>(i);
    const std::uint64_t n = report.count(reason);
    if (n == 0) continue;
    const bool block = engine::IsBlockReason(reason);
    const engine::SalvageAction action = engine::ActionOf(reason);
    // Bytes no link names while the chain runs whole (a free block whose
    // header went bad, junk after the table) are no part of the table: the
    // engine never reads them, and the repair loses nothing by them.
    if (action == engine::SalvageAction::kIgnored) continue;
    std::string line = std::to_string(n) + (block ? (n == 1 ? " block" : " blocks") : (n == 1 ? " record" : " records"));
    line += action == engine::SalvageAction::kRejected ? " rejected" :
            action == engine::SalvageAction::kKeptDoubtful ? " kept with doubt" : " set aside";
    line += std::string(" (") + engine::ReasonName(reason) + ")";
    // Only the first entry with this reason is quoted; if the report holds none, the line ends
    // after the reason's name. Slots count from 0 and are shown from 1, so slot 2 is printed as
    // record 3.
    for (const auto& entry : report.entries) {
      if (entry.reason != reason) continue;
      line += n == 1 ? ": block " : ", the first: block ";
      line += std::to_string(entry.block);
      if (!block) line += " record " + std::to_string(entry.slot + 1);
      line += ": " + entry.detail;
      break;
    }
    found.push_back(std::move(line));
  }
  return found;
}

}  // namespace goodsfix
