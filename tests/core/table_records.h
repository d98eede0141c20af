// The records of a table with a sound header, for comparing a repaired table
// with its original: the block chain from the header's first block, every
// record in chain order. Blob fields are replaced by their value ("<length>:"
// then the bytes, from the leader or the blob file), since a rebuilt blob
// file places values at other offsets. Test code only: trusts the header.
#pragma once

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "tables/format/bytes.h"
#include "tables/format/field_type.h"
#include "tables/engine/table_family.h"
#include "tests/support/samples.h"

namespace goodsfix::testing {

inline format::Bytes View(const std::string& s) {
  return format::Bytes(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

// The value of a blob whose descriptor (10 bytes) is at desc in record.
inline std::string BlobValue(const std::string& record, std::size_t leader_at, std::size_t leader,
                             const std::string& mb) {
  const auto rec = View(record);
  const std::size_t desc = leader_at + leader;
  const std::uint32_t length = format::DecodeLe32(rec, desc + 4);
  if (length == 0) return "0:";
  if (length <= leader) return std::to_string(length) + ":" + record.substr(leader_at, length);
  const std::uint32_t pointer = format::DecodeLe32(rec, desc);
  const std::size_t block = pointer & ~0xFFu, index = pointer & 0xFFu;
  const auto m = View(mb);
  const std::uint8_t type = format::DecodeU8(m, block);
  std::size_t data = 0;
  if (type == 2) {
    data = block + 9;
  } else if (type == 3) {
    data = block + 16u * format::DecodeU8(m, block + 12 + 5 * index);
  } else {
    throw std::runtime_error("blob pointer to a block of type " + std::to_string(type));
  }
  format::RequireRange(m, data, length);
  return std::to_string(length) + ":" + mb.substr(data, length);
}

inline std::vector<std::string> ReadRecords(const std::string& path) {
  const std::string db = ReadFileBytes(path);
  const std::string mb_path = engine::FindBlobFile(path);
  const std::string mb = mb_path.empty() ? std::string() : ReadFileBytes(mb_path);
  const auto h = View(db);
  const std::size_t record_size = format::DecodeLe16(h, 0), header_size = format::DecodeLe16(h, 2);
  const std::size_t block_size = format::DecodeU8(h, 5) * 1024u;
  const int fields = format::DecodeLeS16(h, 0x21);
  const std::size_t info = format::DecodeU8(h, 0x39) >= 5 ? 0x78 : 0x58;
  std::vector<std::string> records;
  std::vector<bool> seen(db.size() / block_size + 2);
  for (std::size_t n = format::DecodeLe16(h, 0x0E); n != 0;) {
    if (n >= seen.size() || seen[n]) throw std::runtime_error("bad chain in " + path);
    seen[n] = true;
    const std::size_t at = header_size + (n - 1) * block_size;
    const int add = format::DecodeLeS16(h, at + 4);
    const std::size_t count = add < 0 ? 0 : static_cast<std::size_t>(add) / record_size + 1;
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t start = at + 6 + i * record_size;
      format::RequireRange(h, start, record_size);
      const std::string record = db.substr(start, record_size);
      std::string out;
      std::size_t offset = 0;
      for (int f = 0; f < fields; ++f) {
        const auto type = format::FieldTypeFromCode(h[info + 2 * f]);
        if (!type) throw std::runtime_error("unknown field type in " + path);
        const std::size_t width = format::FieldWidth(*type, h[info + 2 * f + 1]);
        out += format::IsBlobType(*type) ? BlobValue(record, offset, width - 10, mb)
                                         : record.substr(offset, width);
        offset += width;
      }
      records.push_back(out);
    }
    n = format::DecodeLe16(h, at);
  }
  return records;
}

}  // namespace goodsfix::testing
