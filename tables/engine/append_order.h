// The order in which INSERT INTO <target> SELECT * FROM <source> adds
// records to the rebuilt target, and which records it leaves out.
//
//   Unkeyed target: the target's own records (its chain), then every record
//   the reader takes from the source, chain first, then orphans.
//
//   Keyed target: records stay in primary-key order.
//   - The source's chain is the engine's own key order: its records are
//     never reordered among themselves.
//   - Where the key's bytes order like the engine (key_order.h), the
//     target's own records and the orphans of the source (records from
//     blocks outside the chain) are merged in by key. A source record whose
//     key equals one already written is a key violation; an orphan whose key
//     equals a chain record's is a stale copy (a moved or deleted record's
//     old bytes) and is skipped and counted, as is an orphan repeating an
//     earlier orphan.
//   - Otherwise orphans go after the rest, stale copies skipped the same
//     way (found by a second pass over the source chain's keys). Adding to
//     a target that already holds records is refused here: without the
//     collation the merged order could not be made right.
//
//   - A source that is not in the target's key order (unkeyed, keyed on
//     other fields, or collated under another sort order) has all its
//     records sorted by key and merged in; equal keys among them are key
//     violations. Without a byte order for the target's key, a source keyed
//     alike keeps its own order (the best there is); any other is refused.
//
// A repair sets aside duplicate keys of the source instead (AppendOptions):
// of source records with one key the first the reader gives is written, in
// its place, and the later ones are set aside and counted with their bytes
// in the salvage report; a key the target itself holds still stops the
// statement. There, too, a chain record whose key is below the last one
// written (a damaged record the reader could not reject, or a block out of
// place) is taken out of the chain and merged by key like an orphan, so
// that the target stays in key order.
//
// The orphans are only known once the reader has passed the chain; when
// some turn up and must be merged, the records written so far are dropped
// and the merge runs again with them (one extra pass, only for sources that
// have orphans). Orphan records (or all records of a source to be sorted)
// are held in memory for that, up to kMaxOrphanBytes; beyond that the
// statement fails with "Insufficient memory for this operation." and
// changes nothing.
#pragma once

#include <cstdint>

#include "tables/engine/table_builder.h"
#include "tables/engine/table_reader.h"
#include "tables/engine/salvage_report.h"
#include "tables/engine/write_target.h"

namespace goodsfix::engine {

inline constexpr std::uint64_t kMaxOrphanBytes = 256ull << 20;

struct AppendOptions {
  // The repair's INSERT: duplicate keys of the source are set aside.
  bool setAsideDuplicateKeys = false;
};


// Thrown when a source record repeats a key already in the table: the
// records written before it are to be kept.
struct KeyViolationStop {};

// Adds the target's own records and the source's records to builder in the
// order described above, writing into copied the source records written
// (recordsCopied) and the stale copies and duplicates set aside, with their
// bytes; kept up to date as records are written. Throws KeyViolationStop
// (builder holds the prefix written so far), EngineError, SystemError.
void AddRecords(const WriteTarget& target, TableReader& source, TableBuilder& builder,
                const AppendOptions& options, SalvageReport* copied);

}  // namespace goodsfix::engine
