// The repair of a damaged table whose disk will not give some of its
// sectors: a read error in a data block costs that block alone, counted,
// with its offset and the system's words in the report; one in the header,
// or in every sector, stops the repair with nothing written. Without an
// intact table the same, except that the damaged header is not needed: only
// a file of which nothing reads stops the repair.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/read_faults.h"
#include "platform/files.h"
#include "tables/completion_message.h"
#include "tables/engine/table_reader.h"
#include "tables/error.h"
#include "tables/format/header.h"
#include "tables/format/structure.h"
#include "tables/repair.h"
#include "tables/structure/infer.h"
#include "tables/structure/structure_text.h"
#include "tests/core/table_records.h"
#include "tests/support/system_errors.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_dir.h"

namespace goodsfix {
namespace {

using testing::TableFixture;
using testing::TempDir;

// Fails every positioned read of path that touches [from, to).
class BadSectors : public platform::ReadFaults {
 public:
  BadSectors(std::string path, std::uint64_t from, std::uint64_t to) : path_(std::move(path)), from_(from), to_(to) {}
  int at(const std::string& path, std::uint64_t offset, std::size_t n) override {
    return path == path_ && offset < to_ && offset + n > from_ ? testing::kIoError : 0;
  }

 private:
  std::string path_;
  std::uint64_t from_, to_;
};

// Ids 1..(blocks * 3), three records a block, unkeyed or keyed.
TableFixture Table(bool keyed, int blocks) {
  TableFixture t;
  t.keyFields = keyed ? 1 : 0;
  for (int b = 0; b < blocks; ++b) t.addBlock({3 * b + 1, 3 * b + 2, 3 * b + 3});
  return t;
}

std::vector<int> Ids(const std::string& path) {
  engine::TableReader reader(path);
  std::vector<int> ids;
  for (engine::RecordView r; reader.next(&r);)
    ids.push_back(static_cast<int>(format::DecodeInteger(r.bytes.subspan(0, 4))));
  return ids;
}

TEST(RepairReadError, ABadSectorInADataBlockLosesThatBlockAlone) {
  for (const bool keyed : {false, true}) {
    for (const int block : {1, 3, 6}) {
      SCOPED_TRACE(std::string(keyed ? "keyed" : "unkeyed") + ", block " + std::to_string(block));
      TempDir dir;
      const TableFixture table = Table(keyed, 6);
      table.write(dir.file("i.db"));
      testing::TableImage image = table.image();
      image.patch(0, std::string(300, '\x5A'));
      image.write(dir.file("d.db"));
      const std::uint64_t sector = image.blockOffset(static_cast<std::uint32_t>(block)) + 512;
      BadSectors faults(dir.file("d.db"), sector, sector + 512);
      RepairOutcome outcome;
      {
        platform::ScopedReadFaults scope(&faults);
        ASSERT_NO_THROW(outcome = RepairTable(dir.file("d.db"), dir.file("i.db"), dir.file("r.db")));
      }
      std::vector<int> want;
      for (int id = 1; id <= 18; ++id)
        if ((id - 1) / 3 + 1 != block) want.push_back(id);
      EXPECT_EQ(Ids(dir.file("r.db")), want);
      EXPECT_EQ(outcome.salvage.blocksRejected(), 1u);
      EXPECT_EQ(outcome.result(), RepairResult::kLossy) << outcome.message;
      const std::string text = platform::SystemError(testing::kIoError, "read", "").systemText();
      bool named = false;
      for (const engine::SalvageEntry& e : outcome.salvage.entries)
        named |= e.block == static_cast<std::uint32_t>(block) &&
                 e.detail.find("offset " + std::to_string(sector)) != std::string::npos &&
                 e.detail.find(text) != std::string::npos && e.bytes.empty();
      EXPECT_TRUE(named) << "no entry names block " << block << ", offset " << sector << " and " << text;
    }
  }
}

TEST(RepairReadError, ABadSectorInTheHeaderOrEverywhereStops) {
  TempDir dir;
  const TableFixture table = Table(false, 4);
  table.write(dir.file("i.db"));
  testing::TableImage image = table.image();
  image.write(dir.file("d.db"));
  const struct {
    const char* what;
    std::uint64_t from, to;
  } cases[] = {{"the header past the graft", 512, 1024}, {"every byte", 0, image.size()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BadSectors faults(dir.file("d.db"), c.from, c.to);
    platform::ScopedReadFaults scope(&faults);
    try {
      RepairTable(dir.file("d.db"), dir.file("i.db"), dir.file("r.db"));
      ADD_FAILURE() << "repaired";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "Stream read error");
    }
    EXPECT_FALSE(platform::FileExists(dir.file("r.db")));
  }
}

// The first whole 512-byte sector of the file inside block number, as a
// disk lays its sectors.
std::uint64_t SectorIn(const testing::TableImage& image, std::uint32_t number) {
  const std::uint64_t sector = (image.blockOffset(number) + 511) / 512 * 512;
  EXPECT_LE(sector + 512, image.blockOffset(number + 1));
  return sector;
}

std::string StructureTextOf(const TableFixture& t) {
  const std::string bytes = t.bytes();
  return structure::StructureText(format::StructureOf(
      format::ParseTableHeader(format::Bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()))));
}

// 7.x, 2 KB blocks, values the inference reads the fields from.
TableFixture Inferable() {
  TableFixture t({{0x04, 4, "Id"}, {0x01, 16, "Name"}, {0x02, 4, "Born"}, {0x06, 8, "Price"}});
  t.blockKb = 2;
  const char* const names[] = {"Anna", "Boris Petrov", "Galina", "Konstantin Fedor", "Elena"};
  std::vector<std::string> records;
  for (int i = 0; i < 300; ++i)
    records.push_back(t.record({std::int64_t{i + 1}, names[i % 5], std::int64_t{720000 + 37 * i}, 12.5 * (i % 9) + 0.25}));
  t.addRecords(records);
  return t;
}

// 3.0, 1 KB blocks: a header exactly as long as its names, so longer names
// put block 1 of the working copy elsewhere than in the damaged file.
TableFixture Exact30() {
  TableFixture t({{0x01, 12, "Name"}, {0x03, 2, "Count"}, {0x06, 8, "Price"}});
  t.version = 3;
  t.blockKb = 1;
  t.sortOrderName.clear();
  t.codePage = 0;
  std::vector<std::string> records;
  for (int i = 0; i < 150; ++i)
    records.push_back(t.record({"item " + std::to_string(i), std::int64_t{i}, 1.5 * i}));
  t.addRecords(records);
  return t;
}

// Puts another inference in place for one case.
class InferenceStandIn {
 public:
  explicit InferenceStandIn(std::function<structure::Inference(const std::string&)> infer) {
    if (infer) SetStructureInference(std::move(infer));
  }
  ~InferenceStandIn() { SetStructureInference(nullptr); }
};

// How a repair without an intact table is run in a case.
struct RebuiltPath {
  const char* what;
  std::function<TableFixture()> make;
  bool structureFile;
  bool renamed;  // the structure file's names are longer than the table's
};

const RebuiltPath kRebuiltPaths[] = {
    {"inferred, 7.x", Inferable, false, false},
    {"structure file, 7.x", Inferable, true, false},
    {"structure file with longer names, 3.0", Exact30, true, true},
};

RepairOutcome RepairRebuilt(const RebuiltPath& path, const TableFixture& t, const TempDir& dir) {
  // The 3.0 header's own size is lost with it: the inference finds block 1.
  InferenceStandIn standIn(path.renamed ? std::function<structure::Inference(const std::string&)>(
                                              [&](const std::string&) {
                                                structure::Inference found;
                                                found.headerSize = t.header().size();
                                                return found;
                                              })
                                        : nullptr);
  if (!path.structureFile) return RepairWithoutIntact(dir.file("d.db"), dir.file("r.db"));
  std::string text = StructureTextOf(t);
  if (path.renamed) {
    TableFixture longer = t;
    for (auto& f : longer.fields) f.name += " renamed";
    text = StructureTextOf(longer);
  }
  testing::WriteFileBytes(dir.file("s.txt"), text);
  return RepairWithStructure(dir.file("s.txt"), dir.file("d.db"), dir.file("r.db"));
}

// The damaged file: the table with its whole header zeroed.
testing::TableImage Damaged(const TableFixture& t, const TempDir& dir) {
  testing::TableImage image = t.image();
  image.zero(0, image.headerSize());
  image.write(dir.file("d.db"));
  return image;
}

TEST(RepairReadError, WithoutAnIntactTableABadSectorLosesItsBlockAlone) {
  for (const RebuiltPath& path : kRebuiltPaths) {
    for (const std::uint32_t block : {1u, 3u}) {
      SCOPED_TRACE(std::string(path.what) + ", block " + std::to_string(block));
      TempDir dir;
      const TableFixture t = path.make();
      const std::vector<std::string> all = testing::ReadRecords(t.write(dir.file("orig.db")));
      const testing::TableImage image = Damaged(t, dir);
      ASSERT_GT(image.blockCount(), 3u);
      const std::uint64_t sector = SectorIn(image, block);
      BadSectors faults(dir.file("d.db"), sector, sector + 512);
      RepairOutcome outcome;
      {
        platform::ScopedReadFaults scope(&faults);
        ASSERT_NO_THROW(outcome = RepairRebuilt(path, t, dir));
      }
      std::vector<std::string> want = all;
      const std::size_t perBlock = t.blocks.front().records.size();
      want.erase(want.begin() + static_cast<std::ptrdiff_t>((block - 1) * perBlock),
                 want.begin() + static_cast<std::ptrdiff_t>(block * perBlock));
      EXPECT_EQ(testing::ReadRecords(dir.file("r.db")), want);
      EXPECT_EQ(outcome.salvage.blocksRejected(), 1u);
      EXPECT_EQ(outcome.result(), RepairResult::kLossy) << outcome.message;
      const std::string text = platform::SystemError(testing::kIoError, "read", "").systemText();
      bool named = false;
      for (const engine::SalvageEntry& e : outcome.salvage.entries)
        named |= e.block == block && e.offset == image.blockOffset(block) &&
                 e.detail.find("offset " + std::to_string(sector)) != std::string::npos &&
                 e.detail.find(text) != std::string::npos && e.bytes.empty();
      EXPECT_TRUE(named) << "no entry names block " << block << " at " << image.blockOffset(block) << ", offset "
                         << sector << " and " << text;
    }
  }
}

// The damaged header is not needed: a read error there loses nothing. Only
// a file of which nothing reads stops the repair, with nothing written.
TEST(RepairReadError, WithoutAnIntactTableOnlyAFileThatReadsNowhereStops) {
  for (const RebuiltPath& path : kRebuiltPaths) {
    for (const bool everything : {false, true}) {
      SCOPED_TRACE(std::string(path.what) + (everything ? ", every byte" : ", the header"));
      TempDir dir;
      const TableFixture t = path.make();
      // A header shorter than a sector shares its sector with block 1.
      if (!everything && t.header().size() < 512) continue;
      const std::vector<std::string> all = testing::ReadRecords(t.write(dir.file("orig.db")));
      const testing::TableImage image = Damaged(t, dir);
      BadSectors faults(dir.file("d.db"), 0, everything ? image.size() : image.headerSize() / 512 * 512);
      platform::ScopedReadFaults scope(&faults);
      if (everything) {
        try {
          RepairRebuilt(path, t, dir);
          ADD_FAILURE() << "repaired";
        } catch (const Error& e) {
          EXPECT_STREQ(e.what(), "Stream read error");
        }
        EXPECT_FALSE(platform::FileExists(dir.file("r.db")));
        continue;
      }
      RepairOutcome outcome;
      ASSERT_NO_THROW(outcome = RepairRebuilt(path, t, dir));
      EXPECT_EQ(testing::ReadRecords(dir.file("r.db")), all);
      EXPECT_FALSE(outcome.salvage.lostSomething()) << outcome.message;
    }
  }
}

// The inference's own reads: a sampled block with a sector the disk will
// not give is left out, the structure stays what the other blocks say; when
// no block reads, nothing is concluded (neither a structure nor "no
// records").
TEST(RepairReadError, TheInferenceLeavesOutABlockTheDiskWillNotGive) {
  TempDir dir;
  const TableFixture t = Inferable();
  const testing::TableImage image = Damaged(t, dir);
  const structure::Inference clean = structure::InferStructure(dir.file("d.db"));
  ASSERT_TRUE(clean.structure.has_value());
  const struct {
    const char* what;
    std::uint64_t from, to;
    bool inferred;
  } cases[] = {
      {"a sector of block 1", SectorIn(image, 1), SectorIn(image, 1) + 512, true},
      {"a sector of block 2", SectorIn(image, 2), SectorIn(image, 2) + 512, true},
      {"every block", image.headerSize(), image.size(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    BadSectors faults(dir.file("d.db"), c.from, c.to);
    platform::ScopedReadFaults scope(&faults);
    structure::Inference found;
    ASSERT_NO_THROW(found = structure::InferStructure(dir.file("d.db")));
    EXPECT_EQ(found.structure.has_value(), c.inferred);
    EXPECT_EQ(found.unreadable, !c.inferred);
    EXPECT_FALSE(found.noRecords);
    if (c.inferred) {
      EXPECT_EQ(found.structure, clean.structure);
      EXPECT_EQ(found.headerSize, clean.headerSize);
    }
  }
}

}  // namespace
}  // namespace goodsfix
