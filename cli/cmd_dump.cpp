// pxtool dump: every record the engine reads, one per line.
#include <iostream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>

#include "cli/commands.h"
#include "cli/output_buffer.h"
#include "cli/progress_line.h"
#include "cli/record_text.h"
#include "cli/table_summary.h"
#include "platform/code_page_decoder.h"
#include "platform/console.h"
#include "tables/engine/table_reader.h"
#include "tables/format/code_page.h"

namespace goodsfix::cli {

namespace {

const char kDumpUsage[] =
    "Usage: pxtool dump [--csv] [--encoding CP] [--bom | --no-bom] TABLE\n"
    "\n"
    "Writes every record the engine reads from TABLE, one per line, in table\n"
    "order (the block chain first, then records found in blocks outside it).\n"
    "\n"
    "  (default)       tab-separated values: \\N for empty values, text bytes\n"
    "                  escaped as \\xNN, blobs as length and FNV-1a digest;\n"
    "                  '#' lines carry a summary\n"
    "  --csv           RFC 4180 CSV with a header row, text decoded to UTF-8 by\n"
    "                  the system's converter\n"
    "  --encoding CP   the code page of the table's text for --csv (866, cp1251,\n"
    "                  windows-1252, ...: any the system can decode). Default:\n"
    "                  the one the header names; where it names 1252 (the\n"
    "                  engine's default) or none, the one the user's Windows\n"
    "                  programs write: on Windows the system's ANSI code page,\n"
    "                  elsewhere that of the locale's language. 'pxtool info'\n"
    "                  tells which.\n"
    "  --bom           start the CSV with a UTF-8 byte order mark; the default\n"
    "                  on Windows when the output is a file, so that Excel and\n"
    "                  Notepad read it as UTF-8\n"
    "  --no-bom        never write one\n"
    "\n"
    "On a table over 50 MB, a progress line is shown on standard error when it\n"
    "is a terminal and the records do not go to that terminal too.\n";

const char kByteOrderMark[] = "\xEF\xBB\xBF";

// An encoding of 0 means none was given, which works because ParseDumpArgs refuses a name that
// parses to 0. An empty bom likewise differs from an explicit false, so --no-bom can override the
// default.
struct DumpOptions {
  bool csv = false;
  int encoding = 0;
  std::optional<bool> bom;  // default: on Windows, when the output is a file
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
    } else if (arg == "--bom" || arg == "--no-bom") {
      // When both options are given, the later one wins.
      options.bom = arg == "--bom";
    } else if (arg == "--encoding") {
      // Steps on to the value, so that the loop does not take it for the table's name. If
      // --encoding is the last argument, the index reaches args.size() and the command ends before
      // args[i] is read.
      if (++i == args.size()) return UsageError("dump: --encoding needs a code page");
      options.encoding = format::ParseCodePageName(args[i]);
      if (options.encoding == 0) return UsageError("dump: '" + args[i] + "' is not a code page");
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

// Writes the summary before the records and the scan's comments after them, because what the scan
// came across is known once next() has returned false. The two comment writers take a stream, so
// their text passes through a string stream into the buffer.
void DumpTsv(engine::TableReader& reader, OutputBuffer& out) {
  std::ostringstream summary;
  WriteSummaryComments(reader, summary);
  out.text() += std::string_view(summary.str());
  engine::RecordView record;
  while (reader.next(&record)) {
    cli::AppendRecordLine(out.text(), reader, record.bytes);
    out.text() += '\n';
    // Called after each whole record, so a large table is passed on in pieces instead of being
    // gathered in memory.
    out.flushWhenFull();
  }
  std::ostringstream scan;
  WriteScanComments(reader, scan);
  out.text() += std::string_view(scan.str());
}

// A code page from the command line wins without a look at the header: with --encoding 866 the
// result is 866 whatever the table names. Otherwise TableTextCodePage decides, and its 0 ends the
// dump with its reason, as there is nothing to decode the text with.
int CodePageFor(const engine::TableReader& reader, int chosen) {
  if (chosen != 0) return chosen;
  const format::TextCodePage text = TableTextCodePage(reader.header());
  if (text.codePage == 0)
    throw std::runtime_error("dump: a Paradox " + reader.header().versionName() + " table: " + text.reason +
                             "; give the code page its text is in with --encoding");
  return text.codePage;
}

// An explicit --bom or --no-bom decides alone. Without one, both conditions must hold: a platform
// whose files need the mark, and output that goes to a file.
bool WantsByteOrderMark(const DumpOptions& options) {
  return options.bom.value_or(platform::kUtf8FilesNeedByteOrderMark && platform::OutputIsFile());
}

}  // namespace

int RunDump(const Args& args) {
  DumpOptions options;
  if (const int status = ParseDumpArgs(args, options); status != -1) return status;
  // The table is opened before any output is produced, so a table the engine refuses leaves
  // standard output empty.
  engine::TableReader reader(options.table);
  OutputBuffer out(options.csv ? platform::TextEncoding::kUtf8 : platform::TextEncoding::kSystem);
  if (options.csv) {
    const int codePage = CodePageFor(reader, options.encoding);
    // Checked before the byte order mark and the header row go into the buffer, so this failure
    // too comes without partial output.
    if (!platform::CodePageDecoder::Supported(codePage))
      throw std::runtime_error("dump: code page " + std::to_string(codePage) +
                               " cannot be decoded on this system; give another with --encoding");
    platform::CodePageDecoder decoder(codePage);
    // The mark has to be the first thing in the buffer, ahead of whatever DumpCsv adds. The view
    // ends at the terminating zero, so three bytes are added.
    if (WantsByteOrderMark(options)) out.text() += std::string_view(kByteOrderMark);
    const ProgressLine progress(ProgressLine::kUnlessOutputIsTerminal);
    DumpCsv(reader, decoder, out);
  } else {
    const ProgressLine progress(ProgressLine::kUnlessOutputIsTerminal);
    DumpTsv(reader, out);
  }
  // Passes on what is still in the buffer after the last flushWhenFull(); a small table may be
  // written entirely here.
  out.flush();
  return 0;
}

}  // namespace goodsfix::cli
