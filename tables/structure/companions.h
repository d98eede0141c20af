// What the files beside a damaged table say of its structure.
//
// .PX (primary index): its header holds the key's field types and sizes
// (the first keyFields fields of the table, at 0x58, {u8 type, u8 size}
// each), the key's field count (0x21), the table's version (0x39) and sort
// order byte (0x29); its leaf entries hold the key of each data block's
// first record with the block's number and record count, in the data
// encoding (big-endian, top bit flipped). The leaves are what ties an index
// to its table: the first records of the damaged table's blocks must carry
// the keys the leaves give them.
//
// .VAL (validity checks), versions 4.x and later: after the checks, at the
// u32 offset at 0x09, a footer repeats the whole field list: u16 field
// count, 4 bytes, the field numbers (u16 each), {u8 type, u8 size} per
// field, the table name (261 bytes from version 7.x, 79 before) and the
// NUL-terminated field names. Byte 1 is the version.
//
// .MB (blob file): blocks of 4096-byte units (format/blob_file.h); a record's
// blob descriptor points at a type-2 block of its own (slot index 0xFF) or a
// slot of a type-3 block, which must hold a value of the descriptor's
// length. A graphic's stored value starts with 01 00 00 01.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tables/format/structure.h"
#include "tables/structure/byte_reader.h"
#include "tables/structure/field_layout.h"

namespace goodsfix::structure {

struct IndexLeaf {
  std::vector<std::uint8_t> key;
  std::uint32_t block = 0;
  std::uint32_t records = 0;
};

struct PrimaryIndex {
  std::vector<format::FieldSpec> keys;  // the key fields' types and sizes
  std::uint8_t version = 0;
  std::uint8_t sortOrder = 0;
  std::size_t keySize = 0;
  // The leaves of the index's first leaf block: enough to tie it to the
  // table's first blocks.
  std::vector<IndexLeaf> leaves;
};

// Nothing, with the reason in problem, when the file is no primary index of
// a table.
std::optional<PrimaryIndex> ReadPrimaryIndex(ByteReader& px, std::string* problem);

struct ValidityFile {
  std::uint8_t version = 0;
  std::vector<format::FieldSpec> fields;  // names, types and sizes
  std::vector<std::uint16_t> numbers;
  std::string tableName;
};

std::optional<ValidityFile> ReadValidityFile(ByteReader& val, std::string* problem);

// True when the .MB's header block reads as an encrypted one, as an
// encrypted table's .MB is encrypted with it: the block's 256-byte parts
// past the first are one pattern of varied bytes, repeated. A blob file's
// header block is zero bytes past its first few; noise, stale bytes or
// another file do not repeat themselves so.
bool BlobFileLooksEncrypted(ByteReader& mb);

// The .MB, checked once per pointer and length.
class BlobFileReader : public BlobFile {
 public:
  // Nothing when the file does not start as a blob file.
  static std::unique_ptr<BlobFileReader> Open(std::unique_ptr<ByteReader> file);
  bool holds(std::uint32_t pointer, std::uint32_t length) override;
  // True when the value there starts as a graphic's does.
  bool graphic(std::uint32_t pointer, std::uint32_t length);
  // The first bytes of the value there (up to n).
  std::vector<std::uint8_t> head(std::uint32_t pointer, std::uint32_t length, std::size_t n);

 private:
  explicit BlobFileReader(std::unique_ptr<ByteReader> file) : file_(std::move(file)) {}
  // Where the value of the descriptor lies in the file, if it is there.
  std::optional<std::uint64_t> locate(std::uint32_t pointer, std::uint32_t length);

  std::unique_ptr<ByteReader> file_;
  std::map<std::uint64_t, std::vector<std::uint8_t>> heads_;  // block offset -> its first bytes
};

}  // namespace goodsfix::structure
