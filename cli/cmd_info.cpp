// pxtool info: the header in readable form, counters from the header and
// counted from the file, and every inconsistency found.
#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/table_summary.h"
#include "tables/engine/engine_error.h"
#include "tables/engine/header_read.h"
#include "tables/engine/table_reader.h"
#include "tables/escaped_text.h"
#include "tables/scan_findings.h"

namespace goodsfix::cli {

namespace fmt = goodsfix::format;

namespace {

const char kInfoUsage[] =
    "Usage: pxtool info TABLE\n"
    "\n"
    "Shows TABLE's header in readable form, the counters the header gives next\n"
    "to those counted in the file, and a line for every inconsistency found;\n"
    "'text read as' names the code page 'dump --csv' reads the text in, and why.\n"
    "Exits with status 1 when the engine cannot open the table.\n";

std::string Text(const std::string& bytes) {
  return EscapeText(bytes);
}

// The code page dump --csv reads the text in, and why.
std::string TextCodePageLine(const fmt::TableHeader& h) {
  // A code page of 0 stands for none. It is shown here with its reason, while a CSV dump without
  // --encoding stops with an error in the same case.
  const fmt::TextCodePage text = TableTextCodePage(h);
  return (text.codePage ? "code page " + std::to_string(text.codePage) : std::string("no code page")) + " (" +
         text.reason + ")";
}

// Uses just what the fixed part of the header gives, because InfoOnRefusedTable calls it with a
// header read by ReadFixedPart. Anything that needs the field list belongs in WriteFields. The
// int() casts make sure that a byte-sized member is printed as a number and not as a character.
void WriteFixed(const fmt::TableHeader& h, std::ostream& out) {
  out << "version:           " << h.versionName() << " (id " << int(h.fileVersionID) << ")\n"
      << "file type:         " << int(h.fileType)
      << (h.fileType == 0 ? " (keyed)" : h.fileType == 2 ? " (unkeyed)" : " (not a table)") << '\n'
      << "record size:       " << h.recordSize << '\n'
      << "header size:       " << h.headerSize << '\n'
      << "block size:        " << h.blockSize() << " (code " << int(h.maxTableSize) << ")\n"
      << "records (header):  " << h.numRecords << '\n'
      << "blocks (header):   in use " << h.nextBlock << ", in file " << h.fileBlocks << ", first "
      << h.firstBlock << ", last " << h.lastBlock << ", max " << h.maxBlocks << ", first free "
      << h.firstFreeBlock << '\n'
      << "fields:            " << h.numFields << ", key fields " << h.primaryKeyFields << '\n'
      << "code page:         " << h.codePage() << '\n'
      << "text read as:      " << TextCodePageLine(h) << '\n'
      << "sort order:        " << HexByte(h.sortOrder) << ' ' << Text(h.sortOrderID) << '\n'
      << "autoincrement:     " << h.autoInc << '\n'
      << "encryption:        " << (h.encrypted() ? "encrypted, key " + Hex32(h.encryptionKey()) : std::string("none")) << '\n'
      << "change counters:   " << int(h.changeCount1) << ", " << int(h.changeCount2) << '\n';
}

// Called for tables the engine has opened, not for refused ones.
void WriteFields(const fmt::TableHeader& h, std::ostream& out) {
  out << "table name:        " << Text(h.tableName) << '\n';
  for (std::size_t i = 0; i < h.fields.size(); ++i) {
    const fmt::Field& f = h.fields[i];
    // The padding shrinks as the number grows, so that names line up: "field 9:" is 8 characters
    // plus 9 spaces, "field 10:" is 9 plus 8, both 17. For a BCD field, size holds the number of
    // decimals, so the length is printed as a fixed 17. The key consists of the leading fields:
    // with primaryKeyFields at 2, fields 1 and 2 are marked.
    out << "field " << i + 1 << ":" << std::string(i + 1 < 10 ? 9 : i + 1 < 100 ? 8 : 7, ' ')
        << Text(f.name) << '\t' << fmt::FieldTypeLetter(f.type) << '\t'
        << (f.type == fmt::FieldType::kBcd ? "17 (" + std::to_string(f.size) + " decimals)"
                                            : std::to_string(f.width))
        << "\tid " << f.number << (static_cast<int>(i) < h.primaryKeyFields ? "\tkey" : "") << '\n';
  }
}

// Expects a reader that has been read to its end; before that, its statistics cover just a part of
// the file.
void WriteCounted(const engine::TableReader& reader, std::ostream& out) {
  const engine::ScanStats& s = reader.stats();
  // This total includes the records found outside the chain, so the chain's share is the
  // difference: 120 read with 20 orphans gives 100.
  const std::uint64_t records = reader.salvage().recordsRead;
  out << "file length:       " << s.fileLength << '\n'
      << "records (file):    " << records << " (chain " << records - s.orphanRecords << ", outside the chain "
      << s.orphanRecords << ")\n"
      << "blocks (file):     " << s.physicalBlocks << (s.partialLastBlock ? " (last one partial)" : "")
      << ", chain " << s.chainBlocks << " from " << s.firstChainBlock << " to " << s.lastChainBlock
      << ", outside the chain with records " << s.orphanBlocksRead << ", empty " << s.emptyBlocks
      << ", rejected " << engine::RejectedBlockCount(s, reader.salvage()) << '\n'
      << "chain end:         " << s.chainEnd << '\n';
}

// For a table the engine refuses: what the fixed header says, then why.
int InfoOnRefusedTable(const std::string& path, const engine::EngineError& error) {
  // When nothing is readable, the engine's message below says why.
  if (const auto header = engine::ReadFixedPart(path)) WriteFixed(*header, std::cout);
  // The engine's reasons go to standard output as part of the report, below whatever the header
  // gave; standard error gets a single line naming the path.
  const auto lines = error.lines();
  for (const auto& line : lines) std::cout << "refused:           " << line << '\n';
  std::cerr << "pxtool: the engine cannot open " << path << '\n';
  return kExitFailure;
}

}  // namespace

int RunInfo(const Args& args) {
  // A help option counts at any position, even next to a table's name, and is looked for before
  // the arguments are checked.
  if (std::find(args.begin(), args.end(), "--help") != args.end() ||
      std::find(args.begin(), args.end(), "-h") != args.end()) {
    std::cout << kInfoUsage;
    return 0;
  }
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-')
    return UsageError(args.empty() ? "info: no table named" : "info: expects exactly one table");
  // Held by pointer so that it can be built inside the try block and still be used after it.
  std::unique_ptr<engine::TableReader> reader;
  try {
    reader = std::make_unique<engine::TableReader>(args[0]);
  } catch (const engine::EngineError& e) {
    // With no such table there is no header to show, so the error goes on to the caller. Other
    // engine errors on opening still produce a partial report and exit status 1.
    if (e.code() == engine::code::kNoSuchTable) throw;
    return InfoOnRefusedTable(args[0], e);
  }
  engine::RecordView record;
  // The body is empty on purpose: the records themselves are not needed, but reading them all
  // fills the statistics and salvage counts that WriteCounted and ScanInconsistencies use. Without
  // this loop the counts from the file would be wrong. It also runs before the first line is
  // printed, so an exception from next() leaves no half-written report.
  while (reader->next(&record)) {
  }
  const fmt::TableHeader& h = reader->header();
  WriteFixed(h, std::cout);
  WriteFields(h, std::cout);
  WriteCounted(*reader, std::cout);
  const auto found = ScanInconsistencies(*reader);
  for (const auto& line : found) std::cout << "inconsistency:     " << line << '\n';
  if (found.empty()) std::cout << "inconsistencies:   none\n";
  // Inconsistencies do not change the exit status: a table that opens and can be read through
  // gives 0 however many lines were printed above, unlike the check command, which returns 1 for a
  // damaged table.
  return 0;
}

}  // namespace goodsfix::cli
