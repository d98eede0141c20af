// Reading a table file's header for judging (tables/format/header.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tables/engine/byte_source.h"
#include "tables/format/header.h"

namespace goodsfix::engine {

// Reads the start of a table's bytes of the given length (the fixed part
// with its extension, then up to the header size that part names, never
// past the end) and judges it. Throws platform::SystemError when a read
// fails; never judges by throwing.
format::HeaderVerdict ReadTableHeader(ByteSource& table, std::uint64_t length);

// The fixed part (with its extension) of the file at path, decoded without
// judging any value; nothing when the file cannot be opened or read or is
// shorter than the fixed part.
std::optional<format::TableHeader> ReadFixedPart(const std::string& path);

}  // namespace goodsfix::engine
