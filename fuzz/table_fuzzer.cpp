// Opens arbitrary bytes as a table and reads every record and every blob
// value, as `pxtool dump` does. The same bytes serve as the table's .MB, so
// blob pointers land on fuzzed data too. Engine errors are the expected
// outcome for most inputs; crashes, sanitizer reports, hangs and runaway
// allocations are what the fuzzer looks for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "cli/record_text.h"
#include "platform/files.h"
#include "tables/engine/engine_error.h"
#include "tables/engine/table_reader.h"

namespace {

const std::string& Folder() {
  static const std::string folder = goodsfix::platform::MakeTempDirectory("goodsfix-fuzz-");
  static const struct Cleanup {
    ~Cleanup() { goodsfix::platform::RemoveTree(folder); }
  } cleanup;
  return folder;
}

void Write(const std::string& path, const std::uint8_t* data, std::size_t size) {
  auto file = goodsfix::platform::File::Open(path, goodsfix::platform::OpenMode::kCreate);
  if (size > 0) file.write(data, size);
  file.close();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace goodsfix;
  const std::string table = Folder() + "/t.db";
  Write(table, data, size);
  Write(Folder() + "/t.mb", data, size);
  try {
    engine::TableReader reader(table);
    engine::RecordView record;
    std::size_t total = 0;
    while (reader.next(&record)) total += cli::DumpRecordLine(reader, record.bytes).size();
    if (reader.salvage().recordsRead > 0 && total == 0) std::abort();  // a line per record
  } catch (const engine::EngineError&) {
  }
  return 0;
}
