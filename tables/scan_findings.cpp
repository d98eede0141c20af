#include "tables/scan_findings.h"

namespace goodsfix {

namespace fmt = goodsfix::format;

std::vector<std::string> HeaderDisagreements(const fmt::TableHeader& h, const engine::ScanStats& s) {
  std::vector<std::string> found;
  auto differ = [&](const std::string& what, std::uint64_t header, std::uint64_t file) {
    if (header != file)
      found.push_back(what + ": header " + std::to_string(header) + ", file " + std::to_string(file));
  };
  differ("records", h.numRecords, s.recordsRead());
  differ("blocks in the file (0x0C)", h.fileBlocks, s.physicalBlocks);
  differ("blocks in use (0x0A)", h.nextBlock, s.chainBlocks);
  differ("first block (0x0E)", h.firstBlock, s.firstChainBlock);
  differ("last block (0x10)", h.lastBlock, s.lastChainBlock);
  differ("maxBlocks (0x3A)", h.maxBlocks, h.fileBlocks);
  const std::uint64_t expected = h.headerSize + static_cast<std::uint64_t>(h.fileBlocks) * h.blockSize();
  // The engine may leave the last block short when its records all fit.
  const bool shortLastBlock = s.partialLastBlock && s.recordsCutOff == 0 && s.physicalBlocks == h.fileBlocks;
  if (!shortLastBlock) differ("file length", expected, s.fileLength);
  if (h.modifiedFlags1 != 0 || h.modifiedFlags2 != 0) found.push_back("rebuild flags set (0x14, 0x2A)");
  if (h.hasExtension && (h.fileVerID3 != 0x100 + h.fileVersionID || h.fileVerID4 != 0x100 + h.fileVersionID))
    found.push_back("version words at 0x58/0x5A disagree with the version byte");
  return found;
}

std::vector<std::string> ChainFindings(const engine::ScanStats& s) {
  std::vector<std::string> found;
  if (s.chainEnd != "end of chain") found.push_back("block chain broken: " + s.chainEnd);
  if (s.orphanBlocksRead > 0)
    found.push_back(std::to_string(s.orphanBlocksRead) + " blocks outside the chain hold " +
                    std::to_string(s.orphanRecords) + " records");
  if (s.blocksBeyondLimit > 0)
    found.push_back(std::to_string(s.blocksBeyondLimit) + " blocks beyond block 65535 cannot be addressed");
  return found;
}

std::vector<std::string> ScanInconsistencies(const fmt::TableHeader& h, const engine::ScanStats& s) {
  std::vector<std::string> found = HeaderDisagreements(h, s);
  for (auto& line : ChainFindings(s)) found.push_back(std::move(line));
  for (const auto& r : s.rejected)
    found.push_back("block " + std::to_string(r.block) + " rejected: " + r.reason);
  if (s.blocksRejected > s.rejected.size())
    found.push_back(std::to_string(s.blocksRejected - s.rejected.size()) + " more blocks rejected");
  return found;
}

std::vector<std::string> SalvageFindings(const engine::SalvageReport& report) {
  std::vector<std::string> found;
  for (std::size_t i = 0; i < engine::kSalvageReasonCount; ++i) {
    const auto reason = static_cast<engine::SalvageReason>(i);
    const std::uint64_t n = report.count(reason);
    if (n == 0) continue;
    const bool block = engine::IsBlockReason(reason);
    const engine::SalvageAction action = engine::ActionOf(reason);
    std::string line = std::to_string(n) + (block ? (n == 1 ? " block" : " blocks") : (n == 1 ? " record" : " records"));
    line += action == engine::SalvageAction::kRejected ? " rejected" :
            action == engine::SalvageAction::kKeptDoubtful ? " kept with doubt" : " set aside";
    line += std::string(" (") + engine::ReasonName(reason) + ")";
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
