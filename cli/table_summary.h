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
void WriteScanComments(const engine::TableReader& reader, std::ostream& out);
// The code page the table's text is read in when none is given, and why:
// the header's, or where it names the engine's default or none, the one the
// user's Windows programs write (format/code_page.h).
format::TextCodePage TableTextCodePage(const format::TableHeader& header);
// The records as RFC 4180 CSV with a header row, text decoded to UTF-8.
void DumpCsv(engine::TableReader& reader, platform::CodePageDecoder& decoder, OutputBuffer& out);

std::string HexByte(unsigned value);
std::string Hex32(std::uint32_t value);

}  // namespace goodsfix::cli
