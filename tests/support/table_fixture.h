// Builds small Paradox tables for tests and benchmarks: a .DB header laid
// out as the engine writes it (version 12 by default, any of 3..12), data
// blocks whose records, links, record counts and stale tails the caller
// chooses, blob values in a .MB beside it, and for a keyed table a .PX
// header the engine rebuilds its index from.
//
//   TableFixture t({{0x04, 4, "Id"}, {0x01, 20, "Name"}, {0x0C, 20, "Note"}});
//   t.keyFields = 1;
//   t.addRecords({t.record({1, "one", Blob{"a memo longer than its leader"}}),
//                 t.record({2, "two", Blob{}})});
//   t.blocks[0].next = 7;                  // any link, count or tail by hand
//   t.write(dir.file("t.db"));             // t.db, t.mb, t.px
//   TableImage image = t.image();          // or damage the bytes first
//   image.zeroBlock(1).cut(image.size() - 100).write(dir.file("d.db"));
//
// A blob value longer than its field's leader goes to the .MB (through the
// engine's own MbWriter, placed as a restructure places values); a shorter
// one lives in the leader alone.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "tables/format/bytes.h"
#include "tests/support/table_image.h"

namespace goodsfix::testing {

struct FixtureField {
  std::uint8_t type;  // the type code: 0x01 A, 0x02 D, 0x04 I, 0x06 N, 0x0C M, ...
  std::uint8_t size;  // the header's size byte
  std::string name;
};

struct FixtureBlock {
  std::vector<std::string> records;         // each recordSize() bytes
  std::optional<std::uint16_t> next;        // default: the following block, 0 for the last
  std::optional<std::uint16_t> prev;        // default: the preceding block, 0 for the first
  std::optional<std::int16_t> addDataSize;  // default: from the records
  std::vector<std::string> staleTail;       // bytes left after the last record
};

// A blob field's value: the bytes stored (a graphic's prefix included).
struct Blob {
  std::string bytes;
};

// One field's value in record(): nothing (an empty value), a whole number
// (S I + D T), a logical (L), a number (N $ @), bytes (A Y #, padded with
// zeros), or a blob (M B F O G).
using FieldValue = std::variant<std::monostate, std::int64_t, int, bool, double, std::string, const char*, Blob>;

class TableFixture {
 public:
  // "Id" (I) and "Name" (A8): 12-byte records.
  TableFixture();
  explicit TableFixture(std::vector<FixtureField> fields);

  std::vector<FixtureField> fields;
  std::vector<FixtureBlock> blocks;  // block 1, 2, ... in file order
  std::uint8_t version = 12;         // 3 for a Paradox 3.0 header, laid out to its exact size
  std::uint8_t blockKb = 1;
  std::uint16_t keyFields = 0;       // the first keyFields fields are the key: file type 0
  std::uint8_t sortOrder = 0x4C;     // the language driver byte
  std::string sortOrderName = "DBWINUS0";
  std::uint16_t codePage = 1252;
  std::uint32_t autoInc = 0;
  std::string tableName = "fixture.db";
  bool primaryIndexFile = true;      // write() writes a keyed table's .PX
  // Header counters; default: what the blocks give.
  std::optional<std::uint32_t> numRecords;
  std::optional<std::uint16_t> firstBlock, lastBlock, fileBlocks;

  std::size_t recordSize() const;
  std::size_t blockSize() const { return blockKb * std::size_t{1024}; }
  // Records a block holds.
  std::size_t blockCapacity() const;

  // A record of these fields, one value per field (missing ones empty).
  // Blob values longer than their leader are stored for the .MB.
  std::string record(const std::vector<FieldValue>& values);
  // A record of the default fields.
  std::string record(std::int32_t id, const std::string& name);
  // A block of records of the default fields: ids, names "r<id>".
  void addBlock(const std::vector<int>& ids);
  // Records packed into full blocks after the existing ones.
  void addRecords(const std::vector<std::string>& records);
  // count records whose every byte is a letter ('A' + (index + byte) % 26),
  // packed into full blocks: a table of any size without caring for values.
  void addPatternRecords(std::size_t count);

  // The .DB header (its headerSize bytes).
  std::string header() const;
  // The .DB file.
  std::string bytes() const;
  TableImage image() const;
  // The .MB file: a header block and the blob values stored so far.
  std::string blobFile() const;
  // The .PX of a keyed table: its header alone, with no index blocks.
  std::string primaryIndex() const;

  // Writes the .DB at path, the .MB beside it when a field is a blob field,
  // and the .PX when the table is keyed (companions named in the table's
  // letter case). Returns path.
  std::string write(const std::string& path) const;

 private:
  std::string encodeBlob(const FixtureField& field, const std::string& value);

  std::vector<std::uint8_t> mb_;  // the .MB's bytes, header block first
};

// The default fields in three blocks holding ids 1,2,3 | 4,5 | 6,7,8: the
// table the damage tests start from.
TableFixture ThreeBlockTable();

// "Name" (A20) and "Count" (I), the fields of the repair's tests.
inline const std::vector<FixtureField> kNameAndCount = {{0x01, 20, "Name"}, {0x04, 4, "Count"}};

// A table of `records` pattern records (addPatternRecords) in blocks of
// blockKb KB: for tests that need a table of a shape, whatever its values.
TableFixture PatternTable(std::size_t records = 200,
                          const std::vector<FixtureField>& fields = kNameAndCount,
                          std::uint8_t blockKb = 2);

// Writes a table of count records packed into full blocks, one block at a
// time: memory stays one block whatever the count. shape gives the fields
// and the header (its blocks are ignored). fill(i, record) fills record i
// (zeroed, recordSize() bytes); header, when given, may change the header's
// bytes before they are written (to damage them).
void WritePackedTable(const std::string& path, TableFixture shape, std::uint64_t count,
                      const std::function<void(std::uint64_t, format::MutableBytes)>& fill,
                      const std::function<void(std::string&)>& header = {});

}  // namespace goodsfix::testing
