// Builds small Paradox tables in memory for the reader's tests: a version 7
// (or 3.0) header laid out as the engine writes it, and data blocks whose
// links, record counts and stale tails the test chooses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tables/format/bytes.h"
#include "tables/format/data_block.h"
#include "tables/format/field_codec.h"

namespace goodsfix::testing {

struct TinyField {
  std::uint8_t type;  // code, e.g. 0x04 for I
  std::uint8_t size;
  std::string name;
};

struct TinyBlock {
  std::vector<std::string> records;        // each exactly recordSize bytes
  std::optional<std::uint16_t> next;       // default: the following block, 0 for the last
  std::optional<std::uint16_t> prev;       // default: the preceding block, 0 for the first
  std::optional<std::int16_t> addDataSize; // default: from the records
  std::vector<std::string> staleTail;      // records left after the last one
};

class TinyTable {
 public:
  // Fields "Id" (I) and "Name" (A8): 12-byte records.
  TinyTable() : fields_({{0x04, 4, "Id"}, {0x01, 8, "Name"}}) {}
  explicit TinyTable(std::vector<TinyField> fields) : fields_(std::move(fields)) {}

  std::vector<TinyField> fields_;
  std::vector<TinyBlock> blocks;  // block 1, 2, ... in file order
  std::uint8_t version = 12;      // 3 for a Paradox 3.0 header
  std::uint8_t blockKb = 1;
  std::uint8_t fileType = 2;
  std::uint16_t keyFields = 0;
  // Header counters; default: what the blocks give.
  std::optional<std::uint32_t> numRecords;
  std::optional<std::uint16_t> firstBlock, lastBlock, fileBlocks;

  std::size_t recordSize() const {
    std::size_t size = 0;
    for (const auto& f : fields_) size += f.type == 0x17 ? 17 : f.size;
    return size;
  }

  // A record of the default fields.
  std::string record(std::int32_t id, const std::string& name) const {
    std::string bytes(recordSize(), '\0');
    auto* data = reinterpret_cast<std::uint8_t*>(bytes.data());
    format::EncodeInteger(format::MutableBytes(data, 4), id);
    bytes.replace(4, name.size(), name);
    return bytes;
  }

  // Blocks of the given ids, with names "r<id>".
  void addBlock(const std::vector<int>& ids) {
    TinyBlock block;
    for (int id : ids) block.records.push_back(record(id, "r" + std::to_string(id)));
    blocks.push_back(block);
  }

  std::string header() const {
    std::string h(0x800, '\0');
    Put16(h, 0x00, static_cast<std::uint16_t>(recordSize()));
    h[0x04] = static_cast<char>(fileType);
    h[0x05] = static_cast<char>(blockKb);
    std::uint32_t records = 0;
    for (const auto& b : blocks) records += static_cast<std::uint32_t>(b.records.size());
    const auto count = static_cast<std::uint16_t>(blocks.size());
    Put32(h, 0x06, numRecords.value_or(records));
    Put16(h, 0x0A, count);
    Put16(h, 0x0C, fileBlocks.value_or(count));
    Put16(h, 0x0E, firstBlock.value_or(count ? 1 : 0));
    Put16(h, 0x10, lastBlock.value_or(count));
    Put16(h, 0x21, static_cast<std::uint16_t>(fields_.size()));
    Put16(h, 0x23, keyFields);
    h[0x29] = 0x4C;
    h[0x39] = static_cast<char>(version);
    Put16(h, 0x3A, fileBlocks.value_or(count));
    if (version >= 5) {
      Put32(h, 0x25, 0xFF00FF00u);
      h[0x3E] = 0x1F;
      h[0x3F] = 0x0F;
      h[0x56] = 0x20;
      Put16(h, 0x58, static_cast<std::uint16_t>(0x100 + version));
      Put16(h, 0x5A, static_cast<std::uint16_t>(0x100 + version));
      Put16(h, 0x64, static_cast<std::uint16_t>(fields_.size() + 1));
      Put16(h, 0x6A, 1252);
    }
    std::size_t pos = version >= 5 ? 0x78 : 0x58;
    for (const auto& f : fields_) {
      h[pos++] = static_cast<char>(f.type);
      h[pos++] = static_cast<char>(f.size);
    }
    pos += 4 + 4 * fields_.size();
    const std::size_t nameArea = version >= 12 ? 261 : 79;
    h.replace(pos, 7, "tiny.db");
    pos += nameArea;
    for (const auto& f : fields_) {
      h.replace(pos, f.name.size(), f.name);
      pos += f.name.size() + 1;
    }
    if (version >= 5) {
      Put16(h, 0x66, static_cast<std::uint16_t>(pos - 0x58));
      for (std::size_t i = 0; i < fields_.size(); ++i, pos += 2)
        Put16(h, pos, static_cast<std::uint16_t>(i + 1));
      Put16(h, 0x6E, static_cast<std::uint16_t>(pos - 0x58));
      h.replace(pos, 8, "DBWINUS0");
      pos += 9;
      Put16(h, 0x51, static_cast<std::uint16_t>(pos));
    }
    if (version < 4) h.resize(pos);
    Put16(h, 0x02, static_cast<std::uint16_t>(h.size()));
    return h;
  }

  std::string bytes() const {
    std::string file = header();
    const std::size_t blockSize = blockKb * 1024u;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const TinyBlock& b = blocks[i];
      std::string block(blockSize, '\0');
      const auto n = static_cast<std::uint16_t>(i + 1);
      Put16(block, 0, b.next.value_or(i + 1 < blocks.size() ? n + 1 : 0));
      Put16(block, 2, b.prev.value_or(i > 0 ? n - 1 : 0));
      Put16(block, 4, static_cast<std::uint16_t>(
                          b.addDataSize.value_or(format::AddDataSizeFor(b.records.size(), recordSize()))));
      std::size_t pos = format::kBlockHeaderSize;
      for (const auto& r : b.records) block.replace(pos, r.size(), r), pos += r.size();
      for (const auto& r : b.staleTail) block.replace(pos, r.size(), r), pos += r.size();
      file += block;
    }
    return file;
  }

  static void Put16(std::string& s, std::size_t at, std::uint32_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  }
  static void Put32(std::string& s, std::size_t at, std::uint32_t v) {
    Put16(s, at, v & 0xFFFF);
    Put16(s, at + 2, v >> 16);
  }
};

}  // namespace goodsfix::testing
