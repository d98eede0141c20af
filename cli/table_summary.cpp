/*
 * Writes the '#' lines that frame a dump, with small hex and code-page helpers.
 * WriteSummaryComments needs only the reader's path and header, while WriteScanComments prints
 * what the reader has counted so far and so belongs after the last record. Table and field names
 * pass through EscapeText on the way out.
 */
#include "cli/table_summary.h"

#include <cstdio>

#include "tables/escaped_text.h"
#include "tables/scan_findings.h"

namespace goodsfix::cli {

namespace fmt = goodsfix::format;

std::string HexByte(unsigned value) {
  char buffer[8];
  // The mask keeps the result at two digits: 0x1FF prints as 0xFF.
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
  // A header without its extension passes 0, so its codePage() is not consulted and the choice
  // rests on the user's code page.
  return format::ChooseTextCodePage(header.hasExtension ? header.codePage() : 0, users.codePage,
                                    users.source);
}

namespace {

std::string Name(const std::string& bytes) { return EscapeText(bytes); }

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
    // Fields are numbered from 1. A BCD field shows the constant kBcdWidth in place of f.width.
    out << "# field " << i + 1 << ": " << Name(f.name) << '\t' << fmt::FieldTypeLetter(f.type)
        << '\t' << (f.type == fmt::FieldType::kBcd ? fmt::kBcdWidth : f.width) << '\n';
  }
  out << "#cols";
  // The tab goes before each name, so fields A and B follow "#cols" as two further columns.
  for (const auto& f : h.fields) out << '\t' << Name(f.name);
  out << '\n';
}

void WriteScanComments(const engine::TableReader& reader, std::ostream& out) {
  const engine::ScanStats& s = reader.stats();
  // The total includes the orphans: 10 read with 3 orphans prints chain 7. An orphan count above
  // the total would wrap this unsigned subtraction.
  const std::uint64_t records = reader.salvage().recordsRead;
  const RejectedBlocks rejected = RejectedBlocksOf(reader);
  out << "# records_read: " << records << " (chain " << records - s.orphanRecords << ", outside the chain "
      << s.orphanRecords << ")\n"
      << "# blocks: " << s.physicalBlocks << " in the file, " << s.chainBlocks << " in the chain, "
      << s.orphanBlocksRead << " read outside the chain, " << s.emptyBlocks << " empty, "
      << rejected.count << " rejected\n"
      << "# chain_end: " << s.chainEnd << '\n';
  for (const engine::SalvageEntry* r : rejected.listed)
    out << "# rejected block " << r->block << (r->inChain ? " (in the chain): " : ": ") << r->detail << '\n';
}

}  // namespace goodsfix::cli
