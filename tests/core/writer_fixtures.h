// Helpers of the write-side tests: copying a sample table with its family,
// dumping records, and building small tables of our own from a sample's
// header (packed chain blocks, optionally blocks outside the chain).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tables/engine/record_text.h"
#include "tables/engine/table_reader.h"
#include "tables/format/block_packer.h"
#include "tables/format/header_counters.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace goodsfix::testing {

using Record = std::vector<std::uint8_t>;

inline std::string SamplePath(const std::string& relative) { return SamplesDir() + "/" + relative; }

// Copies the sample table and every file with its base name into dir.
inline std::string CopyFamily(const TempDir& dir, const std::string& relative) {
  namespace fs = std::filesystem;
  const fs::path table(SamplePath(relative));
  for (const auto& entry : fs::directory_iterator(table.parent_path())) {
    if (entry.path().stem() == table.stem() && entry.path().extension() != ".tsv") {
      dir.copy(entry.path().string(), entry.path().filename().string());
    }
  }
  return dir.file(table.filename().string());
}

// Every record the engine reads, in the dump's text form.
inline std::vector<std::string> DumpLines(const std::string& path) {
  engine::TableReader reader(path);
  std::vector<std::string> lines;
  engine::RecordView view;
  while (reader.next(&view)) lines.push_back(engine::DumpRecordLine(reader, view.bytes));
  return lines;
}

inline std::vector<Record> RawRecords(const std::string& path) {
  engine::TableReader reader(path);
  std::vector<Record> records;
  engine::RecordView view;
  while (reader.next(&view)) records.emplace_back(view.bytes.begin(), view.bytes.end());
  return records;
}

inline std::string Bytes(const Record& r) { return std::string(r.begin(), r.end()); }

// Writes a table: header (headerSize bytes of the template, counters set),
// the chain records packed into blocks 1..n, then `orphans` in one more
// block that no chain link reaches.
inline void WriteTable(const std::string& path, const std::string& templateTable,
                       const std::vector<Record>& chain, const std::vector<Record>& orphans = {}) {
  engine::TableReader reader(templateTable);
  const format::TableHeader& h = reader.header();
  std::string file(reinterpret_cast<const char*>(h.raw.data()), h.headerSize);
  format::BlockPacker packer(h.recordSize, h.blockSize(), [&](const format::PackedBlock& block) {
    file.append(reinterpret_cast<const char*>(block.bytes.data()), block.bytes.size());
  });
  for (const Record& r : chain) packer.add(r);
  packer.finish();
  const std::uint32_t blocks = packer.blocksWritten();
  if (!orphans.empty()) {
    std::string block(h.blockSize(), '\0');
    format::MutableBytes b(reinterpret_cast<std::uint8_t*>(block.data()), block.size());
    format::EncodePackedBlockHeader(b, 0, 0, orphans.size(), h.recordSize);
    for (std::size_t i = 0; i < orphans.size(); ++i) {
      std::copy(orphans[i].begin(), orphans[i].end(), block.begin() + 6 + i * h.recordSize);
    }
    file += block;
  }
  format::MutableBytes header(reinterpret_cast<std::uint8_t*>(file.data()), h.headerSize);
  format::DataCounters counters;
  counters.records = static_cast<std::uint32_t>(chain.size());
  counters.blocks = static_cast<std::uint16_t>(blocks);
  format::WriteDataCounters(header, counters);
  WriteFileBytes(path, file);
}

}  // namespace goodsfix::testing
