// The reader on tables whose block links are damaged, one link or one bit at
// a time: the records of blocks the damage did not touch all come back, in
// the table's order; no block is rejected for a link another block's
// damaged link contradicts; a loss past the file's end is claimed only when
// the links left show that blocks are gone.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tables/engine/table_reader.h"
#include "tests/support/table_fixture.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace goodsfix::engine {
namespace {

using testing::TableFixture;
using testing::TableImage;

struct Read {
  std::vector<int> ids;
  SalvageReport report;
  ScanStats stats;
};

Read ReadImage(const TableImage& image) {
  testing::TempDir dir;
  const std::string path = dir.file("t.db");
  image.write(path);
  TableReader reader(path);
  Read read;
  RecordView record;
  while (reader.next(&record)) {
    const auto id = record.bytes.subspan(0, 4);
    read.ids.push_back(format::IsAllZero(id) ? 0 : static_cast<int>(format::DecodeInteger(id)));
  }
  read.report = reader.salvage();
  read.stats = reader.stats();
  return read;
}

// blocks blocks of three records each, ids 1, 2, 3, ... in chain order;
// keyed on the id when keyed.
TableFixture Blocks(int blocks, bool keyed = false) {
  TableFixture t;
  t.keyFields = keyed ? 1 : 0;
  for (int b = 0; b < blocks; ++b) t.addBlock({3 * b + 1, 3 * b + 2, 3 * b + 3});
  return t;
}

std::vector<int> AllIds(int blocks) {
  std::vector<int> ids;
  for (int i = 1; i <= 3 * blocks; ++i) ids.push_back(i);
  return ids;
}

std::string Describe(const SalvageReport& report) {
  std::string text;
  for (const SalvageEntry& e : report.entries)
    text += std::string(ReasonName(e.reason)) + " block " + std::to_string(e.block) + ": " + e.detail + "; ";
  return text;
}

constexpr int kBlocks = 10;

// Every link of every block set to 0, to the block itself, to the next
// number up and past the file's end; every bit of every link flipped.
struct LinkDamage {
  std::uint32_t block;
  int field;  // 0 next, 2 prev
  std::uint16_t value;
  std::string label;
};

std::vector<LinkDamage> EveryLinkDamage(const TableImage& image) {
  std::vector<LinkDamage> cases;
  const std::uint32_t physical = image.blockCount();
  for (std::uint32_t b = 1; b <= physical; ++b) {
    for (int field : {0, 2}) {
      const std::size_t at = image.blockOffset(b) + static_cast<std::size_t>(field);
      const auto old = static_cast<std::uint16_t>(static_cast<std::uint8_t>(image.bytes()[at]) |
                                                  static_cast<std::uint8_t>(image.bytes()[at + 1]) << 8);
      const std::string name = "block " + std::to_string(b) + (field == 0 ? " next" : " prev");
      std::vector<std::pair<std::uint32_t, std::string>> values = {
          {0, "0"}, {b, "itself"}, {old + 1u <= physical ? old + 1u : 1u, "up"}, {physical + 1, "past the end"}};
      for (int bit = 0; bit < 16; ++bit) values.push_back({old ^ (1u << bit), "bit " + std::to_string(bit)});
      for (const auto& [value, what] : values) {
        if (value == old) continue;
        cases.push_back({b, field, static_cast<std::uint16_t>(value), name + " = " + std::to_string(value) + " (" + what + ")"});
      }
    }
  }
  return cases;
}

// One damaged link takes no record and leaves the order: the block it
// belongs to and every other block are read in place, none is rejected as a
// copy of another block's header, and no block past the end of the file is
// claimed lost unless the link names the very block after its end from the
// table's last block (a file cut there looks the same).
void ExpectEveryRecordInOrder(bool keyed) {
  TableFixture emptiedDonor = Blocks(kBlocks, keyed);
  // The counters of an emptied intact table, grafted: no first block named.
  emptiedDonor.numRecords = 0;
  emptiedDonor.firstBlock = 0;
  emptiedDonor.lastBlock = 0;
  emptiedDonor.fileBlocks = 0;
  const struct {
    const char* counters;
    TableImage image;
  } originals[] = {{"own counters", Blocks(kBlocks, keyed).image()}, {"emptied donor's counters", emptiedDonor.image()}};
  for (const auto& original : originals) {
    for (const LinkDamage& d : EveryLinkDamage(original.image)) {
      SCOPED_TRACE(d.label + ", " + original.counters);
      TableImage image = original.image;
      image.setLe16(image.blockOffset(d.block) + static_cast<std::size_t>(d.field), d.value);
      const Read read = ReadImage(image);
      const bool mayBeCut = d.field == 0 && d.block == kBlocks && d.value == kBlocks + 1;
      const bool inOrder = read.ids == AllIds(kBlocks);
      const std::uint64_t rejected = read.report.blocksRejected() - read.report.count(SalvageReason::kBlocksCutOff);
      const std::uint64_t cut = read.report.count(SalvageReason::kBlocksCutOff);
      EXPECT_TRUE(inOrder && rejected == 0 && cut == (mayBeCut ? 1u : 0u))
          << (inOrder ? "" : "records lost or out of order; ") << Describe(read.report);
    }
  }
}

TEST(OneDamagedLink, LosesNoRecordAndKeepsTheOrder) { ExpectEveryRecordInOrder(false); }

TEST(OneDamagedLink, LosesNoRecordAndKeepsTheKeyOrder) { ExpectEveryRecordInOrder(true); }

}  // namespace
}  // namespace goodsfix::engine
