// Small hand-made tables and helpers for the repair tests.
//
// MakeTable builds a level-7 unkeyed table: 0x800-byte header with field
// types, names, numbers and the sort order "ascii", then chained data blocks
// filled with numbered records. It is enough for everything before the
// engine: the working copy, the graft check, the failure table.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/samples.h"

namespace goodsfix::testing {

struct TableShape {
  std::vector<std::pair<std::uint8_t, std::uint8_t>> fields = {{0x01, 20}, {0x04, 4}};  // A20, I
  std::vector<std::string> names = {"Name", "Count"};
  int blockKb = 2;
  int records = 200;
};

inline void PutLe16(std::string& b, std::size_t at, unsigned v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}

inline unsigned RecordSize(const TableShape& shape) {
  unsigned size = 0;
  for (const auto& field : shape.fields) size += field.first == 0x04 ? 4u : field.second;
  return size;
}

inline std::string MakeHeader(const TableShape& shape, unsigned blocks) {
  std::string h(0x800, '\0');
  const std::size_t n = shape.fields.size();
  PutLe16(h, 0x00, RecordSize(shape));
  PutLe16(h, 0x02, 0x800);
  h[0x04] = 2;
  h[0x05] = static_cast<char>(shape.blockKb);
  PutLe16(h, 0x0C, blocks);
  PutLe16(h, 0x0E, blocks ? 1 : 0);
  PutLe16(h, 0x10, blocks);
  PutLe16(h, 0x21, static_cast<unsigned>(n));
  h[0x39] = 0x0C;
  PutLe16(h, 0x64, static_cast<unsigned>(n + 1));
  for (std::size_t i = 0; i < n; ++i) {
    h[0x78 + 2 * i] = static_cast<char>(shape.fields[i].first);
    h[0x79 + 2 * i] = static_cast<char>(shape.fields[i].second);
  }
  std::size_t at = 0x7C + 6 * n + 261;
  for (const std::string& name : shape.names) {
    h.replace(at, name.size(), name);
    at += name.size() + 1;
  }
  PutLe16(h, 0x66, static_cast<unsigned>(at - 0x58));
  for (std::size_t i = 0; i < n; ++i) PutLe16(h, at + 2 * i, static_cast<unsigned>(i + 1));
  at += 2 * n;
  PutLe16(h, 0x6E, static_cast<unsigned>(at - 0x58));
  h.replace(at, 5, "ascii");
  PutLe16(h, 0x51, static_cast<unsigned>(at + 6));
  return h;
}

inline std::string MakeTable(const TableShape& shape) {
  const unsigned record = RecordSize(shape);
  const unsigned block_size = static_cast<unsigned>(shape.blockKb) * 1024;
  const unsigned per_block = (block_size - 6) / record;
  const unsigned blocks = (static_cast<unsigned>(shape.records) + per_block - 1) / per_block;
  std::string body;
  for (unsigned b = 1; b <= blocks; ++b) {
    std::string block(block_size, '\0');
    const unsigned first = (b - 1) * per_block;
    const unsigned count = std::min(per_block, static_cast<unsigned>(shape.records) - first);
    PutLe16(block, 0, b == blocks ? 0 : b + 1);
    PutLe16(block, 2, b - 1);
    PutLe16(block, 4, (count - 1) * record);
    for (unsigned r = 0; r < count; ++r) {
      for (unsigned k = 0; k < record; ++k) {
        block[6 + r * record + k] = static_cast<char>('A' + (first + r + k) % 26);
      }
    }
    body += block;
  }
  return MakeHeader(shape, blocks) + body;
}

// The bytes and modification time of a file, to show it was only read.
struct FileSnapshot {
  std::string bytes;
  std::filesystem::file_time_type modified;

  static FileSnapshot Of(const std::string& path) {
    return {ReadFileBytes(path), std::filesystem::last_write_time(path)};
  }
  bool operator==(const FileSnapshot&) const = default;
};

// The files directly in a folder, sorted.
inline std::vector<std::string> FolderListing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace goodsfix::testing
