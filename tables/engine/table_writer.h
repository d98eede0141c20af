// The write side of the engine: the two statements that change a table.
#pragma once

#include <cstdint>
#include <string>

namespace goodsfix::engine {

struct AppendReport {
  std::uint64_t recordsWritten = 0;    // records appended to the target
  std::uint64_t staleCopiesSkipped = 0;  // orphaned copies of records already written
  std::uint64_t blobsUnreadable = 0;   // blob values that could not be read and were blanked
};

// DELETE FROM "<path>": removes every record; the table file, its header
// (structure, names, sort order, every byte not understood) stay. Throws
// EngineError.
void EmptyTable(const std::string& path);

// INSERT INTO "<target>" SELECT * FROM "<source>": appends every record the
// engine reads from source to target. Throws EngineError; records written
// before a failure stay, and the target stays a valid table.
AppendReport AppendAll(const std::string& target, const std::string& source);

}  // namespace goodsfix::engine
