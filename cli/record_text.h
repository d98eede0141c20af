// The text forms of record values used by `pxtool dump` and the tests.
//
// One record is one line, values separated by tabs:
//   empty value                 \N
//   unreadable blob             \E(len=N), N the length the record gives
//   A                           bytes up to the first NUL; '\' as "\\"; bytes
//                               below 0x20, 0x7F and 0x80..0xFF as \xNN
//   S I +                       decimal
//   N $                         shortest of %.15g %.16g %.17g that reads back
//   D                           YYYY-MM-DD (years before 1 as -YYYY, astronomical)
//   T                           HH:MM:SS.mmm
//   @                           YYYY-MM-DD HH:MM:SS.mmm
//   L                           T or F
//   #                           decimal text with the field's decimals
//   Y                           0x and the hex of every byte
//   M B F O G                   blob:len=N:fnv1a64=<16 hex>:head=<first 24 bytes as A>
// A '#' at the very start of a line is written \x23.
//
// The Append forms add the text to the end of a caller's buffer and
// allocate nothing but the buffer's growth (a blob value is read into
// memory of its own); the others return a string.
#pragma once

#include <cstdint>
#include <string>

#include "tables/engine/table_reader.h"
#include "cli/text_buffer.h"
#include "cli/value_text.h"
#include "tables/format/bytes.h"

namespace goodsfix::cli {

// Bytes in the escaped form of A values (tables/escaped_text.h).
void AppendEscapedText(TextBuffer& out, format::Bytes bytes);
std::string FormatDouble(double value);
std::string FormatDate(std::int64_t dayNumber);
std::string FormatTime(std::int64_t milliseconds);
std::string FormatTimestamp(double milliseconds);
std::uint64_t Fnv1a64(format::Bytes bytes);

// A non-blob value of field fieldIndex in the dump form; "\N" when empty.
void AppendFieldValue(TextBuffer& out, const format::TableHeader& header, format::Bytes record,
                      std::size_t fieldIndex);
std::string DumpFieldValue(const format::TableHeader& header, format::Bytes record,
                           std::size_t fieldIndex);
// A blob value in the dump form.
void AppendBlobValue(TextBuffer& out, const engine::BlobValue& value);
std::string DumpBlobValue(const engine::BlobValue& value);
// One whole record line (no line end).
void AppendRecordLine(TextBuffer& out, engine::TableReader& reader, format::Bytes record);
std::string DumpRecordLine(engine::TableReader& reader, format::Bytes record);

}  // namespace goodsfix::cli
