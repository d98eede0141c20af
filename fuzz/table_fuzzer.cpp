// Opens arbitrary bytes as a table and reads every record and every blob
// value, as `pxtool dump` does. The same bytes serve as the table's .MB, so
// blob pointers land on fuzzed data too. Both are read in memory: nothing
// touches the disk. Engine errors are the expected outcome for most inputs;
// crashes, sanitizer reports, hangs and runaway allocations are what the
// fuzzer looks for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "cli/record_text.h"
#include "tables/engine/byte_source.h"
#include "tables/engine/engine_error.h"
#include "tables/engine/table_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace goodsfix;
  engine::MemorySource table(format::Bytes(data, size), "t.db");
  engine::MemorySource blobFile(format::Bytes(data, size), "t.mb");
  try {
    engine::TableReader reader(table, &blobFile);
    engine::RecordView record;
    std::size_t total = 0;
    while (reader.next(&record)) total += cli::DumpRecordLine(reader, record.bytes).size();
    if (reader.salvage().recordsRead > 0 && total == 0) std::abort();  // a line per record
  } catch (const engine::EngineError&) {
  }
  return 0;
}
