// pxtool dump: every record the engine reads, one per line.
#include <cstdio>
#include <iostream>
#include <stdexcept>
#include <string>

#include "cli/commands.h"
#include "cli/table_summary.h"
#include "tables/engine/record_text.h"
#include "tables/engine/table_reader.h"
#include "tables/format/code_page.h"

namespace goodsfix::cli {

namespace {

const char kDumpUsage[] =
    "Usage: pxtool dump [--csv] [--encoding CP] TABLE\n"
    "\n"
    "Writes every record the engine reads from TABLE, one per line, in table order\n"
    "(the block chain first, then records found in blocks outside the chain).\n"
    "\n"
    "  (default)       tab-separated values in the dump format of the sample corpus:\n"
    "                  \\N for empty values, text bytes escaped as \\xNN, blobs as\n"
    "                  length and FNV-1a digest; '#' lines carry a summary\n"
    "  --csv           RFC 4180 CSV with a header row, text decoded to UTF-8\n"
    "  --encoding CP   the code page of the table's text for --csv (437, 850, 866,\n"
    "                  1250, 1251, 1252); default: the one the header names\n";

struct DumpOptions {
  bool csv = false;
  int encoding = 0;
  std::string table;
};

// Returns a status other than -1 when the arguments end the command.
int ParseDumpArgs(const Args& args, DumpOptions& options) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kDumpUsage;
      return 0;
    }
    if (arg == "--csv") {
      options.csv = true;
    } else if (arg == "--encoding") {
      if (++i == args.size()) return UsageError("dump: --encoding needs a code page");
      options.encoding = format::ParseCodePageName(args[i]);
      if (options.encoding == 0) return UsageError("dump: unknown code page '" + args[i] + "'");
    } else if (!arg.empty() && arg[0] == '-') {
      return UsageError("dump: unknown option '" + arg + "'");
    } else if (!options.table.empty()) {
      return UsageError("dump: more than one table named");
    } else {
      options.table = arg;
    }
  }
  if (options.table.empty()) return UsageError("dump: no table named");
  return -1;
}

void DumpTsv(engine::TableReader& reader) {
  WriteSummaryComments(reader, std::cout);
  engine::RecordView record;
  while (reader.next(&record)) std::cout << engine::DumpRecordLine(reader, record.bytes) << '\n';
  WriteScanComments(reader.stats(), std::cout);
}

}  // namespace

int RunDump(const Args& args) {
  DumpOptions options;
  if (const int status = ParseDumpArgs(args, options); status != -1) return status;
  engine::TableReader reader(options.table);
  if (options.csv) {
    const int codePage = options.encoding ? options.encoding : reader.header().codePage();
    if (codePage == 0)
      throw std::runtime_error("dump: the table names no code page; give one with --encoding");
    if (!format::SupportsCodePage(codePage))
      throw std::runtime_error("dump: the table's code page " + std::to_string(codePage) +
                               " cannot be decoded; give another with --encoding");
    DumpCsv(reader, codePage, std::cout);
  } else {
    DumpTsv(reader);
  }
  std::cout.flush();
  if (!std::cout) throw std::runtime_error("dump: cannot write the output");
  return 0;
}

}  // namespace goodsfix::cli
