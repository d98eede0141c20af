// The repair of a damaged table whose disk will not give some of its
// sectors: a read error in a data block costs that block alone, counted,
// with its offset and the system's words in the report; one in the header,
// or in every sector, stops the repair with nothing written.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/read_faults.h"
#include "platform/files.h"
#include "tables/completion_message.h"
#include "tables/engine/table_reader.h"
#include "tables/error.h"
#include "tables/repair.h"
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

}  // namespace
}  // namespace goodsfix
