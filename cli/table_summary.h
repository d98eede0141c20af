// Pieces of pxtool's output that several commands share.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/output_buffer.h"
#include "platform/code_page_decoder.h"
#include "tables/engine/table_reader.h"
#include "tables/format/code_page.h"

namespace goodsfix::cli {

// The '#' lines before the records of a dump: the header's summary, one
// line per field and the "#cols" line.
void WriteSummaryComments(const engine::TableReader& reader, std::ostream& out);
// The '#' lines after the records: what was read and what the scan met.
void WriteScanComments(const engine::ScanStats& stats, std::ostream& out);
// Every disagreement between the header and what a full scan found.
std::vector<std::string> ScanInconsistencies(const format::TableHeader& header,
                                             const engine::ScanStats& stats);
// Its parts: the header's counters, flags and version words against the
// file; the chain broken, records outside it, blocks past the last one a
// table can address.
std::vector<std::string> HeaderDisagreements(const format::TableHeader& header,
                                             const engine::ScanStats& stats);
std::vector<std::string> ChainFindings(const engine::ScanStats& stats);
// One line per reason the salvage report counts: how many blocks or records
// were rejected, or kept with doubt, and the first of them.
std::vector<std::string> SalvageFindings(const engine::SalvageReport& report);
// The code page the table's text is read in when none is given, and why:
// the header's, or where it names the engine's default or none, the one the
// user's Windows programs write (format/code_page.h).
format::TextCodePage TableTextCodePage(const format::TableHeader& header);
// The records as RFC 4180 CSV with a header row, text decoded to UTF-8.
void DumpCsv(engine::TableReader& reader, platform::CodePageDecoder& decoder, OutputBuffer& out);

std::string HexByte(unsigned value);
std::string Hex32(std::uint32_t value);

}  // namespace goodsfix::cli
