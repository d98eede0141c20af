// The two statements that change a table.
//
// Both build the table's new files beside the old ones and rename them into
// place at the end (table_builder.h), so the table is valid at every moment:
// a process that dies, or a disk that fills, leaves the table as it was
// before the statement; only a key violation installs what was written
// before it, as the original engine kept the records it had inserted. The
// price of this safety is room for a second copy of the table while the
// statement runs.
#include "tables/engine/table_writer.h"

#include <optional>

#include "tables/engine/append_order.h"
#include "tables/engine/engine_error.h"
#include "tables/engine/table_builder.h"
#include "tables/engine/table_reader.h"
#include "tables/engine/write_errors.h"
#include "tables/engine/write_target.h"

namespace goodsfix::engine {

namespace {

namespace fmt = goodsfix::format;

// The record structures must agree field by field: type and size.
void RequireSameStructure(const fmt::TableHeader& target, const fmt::TableHeader& source,
                          const std::string& targetPath) {
  bool same = target.recordSize == source.recordSize &&
              target.fields.size() == source.fields.size();
  for (std::size_t i = 0; same && i < target.fields.size(); ++i) {
    same = target.fields[i].type == source.fields[i].type &&
           target.fields[i].size == source.fields[i].size;
  }
  if (!same) throw EngineError(code::kIncompatibleRecordStructures, {TableContext(targetPath)});
}

// Runs body, turning failures of the system and of the format into the
// engine's errors for the table.
template <typename Body>
auto Guarded(const std::string& table, Body body) {
  try {
    return body();
  } catch (const platform::SystemError& error) {
    throw WriteError(error, table);
  } catch (const fmt::FormatError&) {
    // The packers' limits: more than 65535 blocks, a blob file past 4 GB.
    throw EngineError(code::kTableFull, {TableContext(table)});
  }
}

// Text is copied byte for byte, never transliterated: say so when the two
// tables name different language drivers or code pages.
void NoteLanguageDifference(const fmt::TableHeader& target, const fmt::TableHeader& source,
                            std::vector<std::string>* notes) {
  if (target.sortOrderID == source.sortOrderID && target.sortOrder == source.sortOrder &&
      target.codePage() == source.codePage()) {
    return;
  }
  notes->push_back("source language driver '" + source.sortOrderID + "' (code page " +
                   std::to_string(source.codePage()) + ") differs from the target's '" +
                   target.sortOrderID + "' (code page " + std::to_string(target.codePage()) +
                   "): text copied unchanged");
}

}  // namespace

std::vector<std::string> EmptyTable(const std::string& path) {
  WriteTarget target = OpenWriteTarget(path);
  return Guarded(path, [&] {
    TableBuilder builder(target);
    builder.emptyBlobFile();
    return builder.commit();
  });
}

AppendReport AppendAll(const std::string& targetPath, const std::string& sourcePath,
                       const AppendOptions& options) {
  WriteTarget target = OpenWriteTarget(targetPath);
  // The source is closed before the new files replace the target: Windows
  // refuses to replace a file that is still open, which the source is when
  // a table is inserted into itself.
  std::optional<TableReader> source(std::in_place, sourcePath);
  const fmt::TableHeader sourceHeader = source->header();
  RequireSameStructure(target.header, sourceHeader, targetPath);
  AppendReport report;
  bool violated = false;
  Guarded(targetPath, [&] {
    TableBuilder builder(target);
    SalvageReport copied;
    try {
      AddRecords(target, *source, builder, options, &copied);
    } catch (const KeyViolationStop&) {
      violated = true;
    }
    copied.blobsUnreadable = builder.blobsUnreadable();
    report.salvage = source->salvage();
    source.reset();
    report.salvage.merge(copied);
    report.notes = builder.commit();
    NoteLanguageDifference(target.header, sourceHeader, &report.notes);
    return 0;
  });
  if (violated) throw EngineError(code::kKeyViolation, {TableContext(targetPath)});
  return report;
}

}  // namespace goodsfix::engine
