#include "cli/table_summary.h"

#include <cstdio>

#include "tables/engine/record_text.h"

namespace goodsfix::cli {

namespace fmt = goodsfix::format;

std::string HexByte(unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "0x%02X", value & 0xFFu);
  return buffer;
}

std::string Hex32(std::uint32_t value) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "0x%08X", value);
  return buffer;
}

format::TextCodePage TableTextCodePage(const format::TableHeader& header) {
  const platform::UsersCodePage users = platform::UsersAnsiCodePage();
  return format::ChooseTextCodePage(header.hasExtension ? header.codePage() : 0, users.codePage,
                                    users.source);
}

namespace {

std::string Name(const std::string& bytes) {
  return engine::EscapeText(fmt::Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

}  // namespace

void WriteSummaryComments(const engine::TableReader& reader, std::ostream& out) {
  const fmt::TableHeader& h = reader.header();
  out << "# table: " << reader.path() << '\n'
      << "# file_version: " << h.versionName() << " (id " << int(h.fileVersionID) << ")\n"
      << "# file_type: " << int(h.fileType) << (h.keyed() ? " (keyed)" : " (unkeyed)") << '\n'
      << "# record_size: " << h.recordSize << '\n'
      << "# header_size: " << h.headerSize << '\n'
      << "# block_size: " << h.blockSize() << '\n'
      << "# num_records: " << h.numRecords << '\n'
      << "# num_fields: " << h.fields.size() << '\n'
      << "# primary_key_fields: " << h.primaryKeyFields << '\n'
      << "# code_page: " << h.codePage() << '\n'
      << "# sort_order: " << HexByte(h.sortOrder) << ' ' << Name(h.sortOrderID) << '\n'
      << "# auto_inc: " << h.autoInc << '\n'
      << "# encryption: " << Hex32(h.encryptionKey()) << '\n'
      << "# table_name: " << Name(h.tableName) << '\n';
  for (std::size_t i = 0; i < h.fields.size(); ++i) {
    const fmt::Field& f = h.fields[i];
    out << "# field " << i + 1 << ": " << Name(f.name) << '\t' << fmt::FieldTypeLetter(f.type)
        << '\t' << (f.type == fmt::FieldType::kBcd ? fmt::kBcdWidth : f.width) << '\n';
  }
  out << "#cols";
  for (const auto& f : h.fields) out << '\t' << Name(f.name);
  out << '\n';
}

void WriteScanComments(const engine::ScanStats& s, std::ostream& out) {
  out << "# records_read: " << s.recordsRead() << " (chain " << s.chainRecords << ", outside the chain "
      << s.orphanRecords << ")\n"
      << "# blocks: " << s.physicalBlocks << " in the file, " << s.chainBlocks << " in the chain, "
      << s.orphanBlocksRead << " read outside the chain, " << s.emptyBlocks << " empty, "
      << s.blocksRejected << " rejected\n"
      << "# chain_end: " << s.chainEnd << '\n';
  for (const auto& r : s.rejected)
    out << "# rejected block " << r.block << (r.inChain ? " (in the chain): " : ": ") << r.reason << '\n';
}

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

}  // namespace goodsfix::cli
