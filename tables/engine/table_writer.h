// The write side of the engine: the two statements that change a table.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tables/engine/append_order.h"
#include "tables/engine/salvage_report.h"

namespace goodsfix::engine {

struct AppendReport {
  // What happened to the companion files (.PX rebuilt, .MB created,
  // secondary indexes removed), one line each.
  std::vector<std::string> notes;
  // What the source's reader left out or doubted, what was set aside (stale
  // copies of records already written, repeated keys), the records copied
  // to the target and the blob values the source's .MB could not give (a
  // memo keeps the text of its leader, the value's start; any other blob
  // is written empty).
  SalvageReport salvage;
};

// DELETE FROM "<path>": removes every record; the table file, its header
// (structure, names, sort order, every byte not understood) stay. Afterwards
// the file is exactly its header, a .PX beside it is an empty index, a .MB
// beside it is its header block alone, and secondary indexes are removed.
// Returns notes on the companion files. Throws EngineError; on an error the
// table is unchanged.
std::vector<std::string> EmptyTable(const std::string& path);

// INSERT INTO "<target>" SELECT * FROM "<source>": appends every record the
// engine reads from source to target. Throws EngineError; records written
// before a key violation stay, any other failure leaves the target as it
// was, and the target is a valid table at every moment. options: the
// repair's INSERT sets aside duplicate keys of the source (append_order.h).
AppendReport AppendAll(const std::string& target, const std::string& source,
                       const AppendOptions& options = {});

}  // namespace goodsfix::engine
