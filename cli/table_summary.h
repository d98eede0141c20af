// Pieces of pxtool's output that several commands share.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "cli/output_buffer.h"
#include "platform/code_page_decoder.h"
#include "tables/engine/table_reader.h"

namespace goodsfix::cli {

// The '#' lines before the records of a dump: the header's summary, one
// line per field and the "#cols" line.
void WriteSummaryComments(const engine::TableReader& reader, std::ostream& out);
// The '#' lines after the records: what was read and what the scan met.
void WriteScanComments(const engine::TableReader& reader, std::ostream& out);
// The records as RFC 4180 CSV with a header row, text decoded to UTF-8.
void DumpCsv(engine::TableReader& reader, platform::CodePageDecoder& decoder, OutputBuffer& out);

std::string HexByte(unsigned value);
std::string Hex32(std::uint32_t value);

}  // namespace goodsfix::cli
