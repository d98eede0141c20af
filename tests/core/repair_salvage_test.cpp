// The repair of tables damaged beyond their first 300 bytes, one kind of
// damage a row, each for an unkeyed and a keyed table whose first 300 bytes
// are damaged as well, repaired with the undamaged table and with an emptied
// copy of it as the intact table. The result holds exactly the records of the
// untouched blocks (and of the untouched records of a block a zeroed sector
// hit), in order, byte for byte, with their memo values; the salvage report
// counts what was damaged; the completion message adds its summary only
// when something was lost; pxtool repair --report writes the same counts.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tables/completion_message.h"
#include "tables/engine/query.h"
#include "tables/engine/table_reader.h"
#include "tables/repair.h"
#include "tests/support/samples.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_dir.h"

#ifndef _WIN32
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#endif

namespace goodsfix {
namespace {

using engine::SalvageReason;
using testing::Blob;
using testing::TableFixture;
using testing::TableImage;
using testing::TempDir;

// Id (I), Name (A20), Note (M15): 39-byte records, 26 in a 1 KB block.
// Seven full blocks and a last one of ten records; every memo value lives
// in the .MB.
constexpr int kPerBlock = 26;
constexpr int kBlocks = 8;
constexpr int kLastBlock = 10;
constexpr std::size_t kRecordSize = 39;

int IdOf(int block, int slot) { return (block - 1) * kPerBlock + slot + 1; }
std::string NoteOf(int id) { return "memo of record " + std::to_string(id) + ", longer than its leader"; }

TableFixture Table(bool keyed) {
  TableFixture t({{0x04, 4, "Id"}, {0x01, 20, "Name"}, {0x0C, 15, "Note"}});
  t.keyFields = keyed ? 1 : 0;
  std::vector<std::string> records;
  for (int id = 1; id <= (kBlocks - 1) * kPerBlock + kLastBlock; ++id)
    records.push_back(t.record({std::int64_t{id}, "name " + std::to_string(id), Blob{NoteOf(id)}}));
  t.addRecords(records);
  return t;
}

// Bytes no engine wrote, the same in every run.
std::string Noise(std::size_t n, std::uint32_t seed) {
  std::string bytes(n, '\0');
  for (char& c : bytes) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>((seed >> 16) & 0xFF);
  }
  return bytes;
}

// The offset of the .MB block (4 KB) holding the memo value of a record:
// the memo's descriptor follows its 5-byte leader, the value's offset first
// (little-endian, its low byte an index inside the block).
std::size_t MbBlockOf(const std::string& record) {
  std::uint32_t offset = 0;
  for (int i = 3; i >= 0; --i) offset = offset << 8 | static_cast<std::uint8_t>(record[24 + 5 + static_cast<std::size_t>(i)]);
  return offset & ~std::uint32_t{0xFFF};
}

struct Damage {
  const char* name;
  std::function<void(TableImage&, std::string& mb)> apply;
  std::function<bool(int block, int slot)> lost;
  std::map<SalvageReason, std::uint64_t> counts;  // every reason the report must count
  std::uint64_t blobsUnreadable = 0;
};

bool Nothing(int, int) { return false; }

// Records of block 3 the sector at its offset 512 touches: slot 12 (474 to
// 513) to slot 25, the block's last.
bool InZeroedSector(int block, int slot) { return block == 3 && slot >= 12 && slot <= 25; }

// The .MB block that holds the memo of record 1, zeroed: the memo values it
// held are unreadable.
std::uint64_t MemosInFirstMbBlock(bool keyed) {
  const TableFixture t = Table(keyed);
  const std::size_t first = MbBlockOf(t.blocks[0].records[0]);
  std::uint64_t n = 0;
  for (const auto& block : t.blocks)
    for (const std::string& record : block.records) n += MbBlockOf(record) == first;
  return n;
}

std::vector<Damage> Damages(bool keyed) {
  return {
      {"ZeroedSectorInsideABlock", [](TableImage& i, std::string&) { i.zero(i.blockOffset(3) + 512, 512); },
       InZeroedSector, {{SalvageReason::kZeroedSector, 14}}},
      {"ZeroedBlock", [](TableImage& i, std::string&) { i.zeroBlock(4); },
       [](int block, int) { return block == 4; }, {{SalvageReason::kZeroedBlock, 1}}},
      {"Zeroed4KbSector", [](TableImage& i, std::string&) { i.zero(4096, 4096); },
       [](int block, int) { return block >= 3 && block <= 6; }, {{SalvageReason::kZeroedBlock, 4}}},
      {"BlockHeaderOverwritten", [](TableImage& i, std::string&) { i.patch(i.blockOffset(3), Noise(6, 3)); },
       [](int block, int) { return block == 3; }, {{SalvageReason::kBadRecordCount, 1}}},
      {"FirstBlockHeaderOverwritten", [](TableImage& i, std::string&) { i.patch(i.blockOffset(1), Noise(6, 3)); },
       [](int block, int) { return block == 1; }, {{SalvageReason::kBadRecordCount, 1}}},
      // Noise with a zero byte inside the name: a text no engine writes.
      {"RecordOverwrittenWithNoise",
       [](TableImage& i, std::string&) {
         std::string noise = Noise(kRecordSize, 7);
         noise[4 + 10] = '\0';
         i.patch(i.blockOffset(2) + 6 + 5 * kRecordSize, noise);
       },
       [](int block, int slot) { return block == 2 && slot == 5; }, {{SalvageReason::kImpossibleValue, 1}}},
      // Block 5 keeps ten records and part of its eleventh; block 6 on are gone.
      {"FileCutMidBlock", [](TableImage& i, std::string&) { i.cut(i.blockOffset(5) + 6 + 10 * kRecordSize + 20); },
       [](int block, int slot) { return block > 5 || (block == 5 && slot >= 10); },
       {{SalvageReason::kCutByFileEnd, kPerBlock - 10}, {SalvageReason::kBlocksCutOff, 1}}},
      {"FileCutAtABlockEnd", [](TableImage& i, std::string&) { i.cut(i.blockOffset(7)); },
       [](int block, int) { return block >= 7; }, {{SalvageReason::kBlocksCutOff, 1}}},
      {"JunkAppended", [](TableImage& i, std::string&) { i.append(Noise(1500, 11)); }, Nothing,
       {{SalvageReason::kNotInTable, 2}}},
      // Every record comes back in order; the broken chain is told.
      {"TwoBlocksSwapped", [](TableImage& i, std::string&) { i.swapBlocks(2, 6); }, Nothing,
       {{SalvageReason::kDamagedLinks, 1}}},
      // The last block, of ten records, claims the 26 records and the place
      // of block 2.
      {"BlockHeaderCopiedFromAnotherBlock",
       [](TableImage& i, std::string&) { i.copy(i.blockOffset(2), i.blockOffset(kBlocks), 6); },
       [](int block, int) { return block == kBlocks; }, {{SalvageReason::kHeaderCopy, 1}}},
      {"BlockCopiedOverAnother",
       [](TableImage& i, std::string&) { i.copy(i.blockOffset(2), i.blockOffset(5), i.blockSize()); },
       [](int block, int) { return block == 5; }, {{SalvageReason::kHeaderCopy, 1}}},
      {"ZeroedMbBlock",
       [keyed](TableImage&, std::string& mb) {
         mb.replace(MbBlockOf(Table(keyed).blocks[0].records[0]), 4096, 4096, '\0');
       },
       Nothing, {}, MemosInFirstMbBlock(keyed)},
  };
}

struct Case {
  std::string name;
  bool keyed;
  bool emptiedIntact;
  Damage damage;
};

std::vector<Case> Cases(std::vector<bool> emptiedIntact = {false, true}) {
  std::vector<Case> cases;
  for (bool keyed : {false, true})
    for (bool emptied : emptiedIntact)
      for (const Damage& d : Damages(keyed))
        cases.push_back({std::string(d.name) + (keyed ? "Keyed" : "Unkeyed") + (emptied ? "EmptiedIntact" : "FullIntact"),
                         keyed, emptied, d});
  return cases;
}

// Writes the damaged table (first 300 bytes damaged too) and the intact one.
void WriteTables(const Case& c, const TempDir& dir) {
  const TableFixture table = Table(c.keyed);
  table.write(dir.file("i.db"));
  TableImage image = table.image();
  std::string mb = table.blobFile();
  c.damage.apply(image, mb);
  image.patch(0, Noise(300, 5));
  image.write(dir.file("d.db"));
  testing::WriteFileBytes(dir.file("d.mb"), mb);
  if (c.emptiedIntact) {
    engine::Query query;
    query.setSql("DELETE FROM \"" + dir.file("i.db") + "\"");
    query.execSql();
  }
}

// The records and memo values the result must hold, in order.
std::vector<std::pair<std::string, std::string>> Expected(const Case& c) {
  const TableFixture table = Table(c.keyed);
  std::vector<std::pair<std::string, std::string>> records;
  for (int b = 1; b <= kBlocks; ++b) {
    const auto& block = table.blocks[static_cast<std::size_t>(b - 1)].records;
    for (int s = 0; s < static_cast<int>(block.size()); ++s)
      if (!c.damage.lost(b, s))
        records.emplace_back(block[static_cast<std::size_t>(s)].substr(0, 24), NoteOf(IdOf(b, s)));
  }
  return records;
}

class RepairSalvage : public ::testing::TestWithParam<Case> {};

TEST_P(RepairSalvage, GivesBackTheUntouchedRecordsAndCountsTheRest) {
  const Case& c = GetParam();
  TempDir dir;
  WriteTables(c, dir);
  const RepairOutcome outcome = RepairTable(dir.file("d.db"), dir.file("i.db"), dir.file("r.db"));

  const auto expected = Expected(c);
  engine::TableReader result(dir.file("r.db"));
  std::size_t n = 0;
  std::uint64_t memosLost = 0;
  for (engine::RecordView r; result.next(&r); ++n) {
    ASSERT_LT(n, expected.size()) << "more records than the untouched blocks hold";
    const std::string bytes(r.bytes.begin(), r.bytes.end());
    ASSERT_EQ(bytes.substr(0, 24), expected[n].first) << "record " << n;
    const engine::BlobValue memo = result.readBlob(r.bytes, 2);
    memosLost += std::string(memo.data.begin(), memo.data.end()) != expected[n].second;
  }
  EXPECT_EQ(n, expected.size());
  EXPECT_EQ(memosLost, c.damage.blobsUnreadable);

  const engine::SalvageReport& report = outcome.salvage;
  for (std::size_t i = 0; i < engine::kSalvageReasonCount; ++i) {
    const auto reason = static_cast<SalvageReason>(i);
    const auto want = c.damage.counts.count(reason) ? c.damage.counts.at(reason) : 0;
    EXPECT_EQ(report.count(reason), want) << engine::ReasonName(reason);
  }
  EXPECT_EQ(report.recordsCopied, expected.size());
  EXPECT_EQ(report.blobsUnreadable, c.damage.blobsUnreadable);
  const bool lost = report.lostSomething();
  EXPECT_EQ(lost, expected.size() < static_cast<std::size_t>((kBlocks - 1) * kPerBlock + kLastBlock) ||
                      c.damage.blobsUnreadable > 0);
  EXPECT_EQ(outcome.result() == RepairResult::kLossy, lost);
  EXPECT_EQ(outcome.message.find(kLossMark) != std::string::npos, lost) << outcome.message;
  // Links mended are told in a line of their own, with no loss mark of
  // their own (checked above).
  const bool linksTold =
      outcome.message.find("Связи между блоками поврежденной таблицы были нарушены") != std::string::npos;
  EXPECT_EQ(linksTold, report.count(SalvageReason::kDamagedLinks) > 0) << outcome.message;
}

INSTANTIATE_TEST_SUITE_P(Cases, RepairSalvage, ::testing::ValuesIn(Cases()),
                         [](const auto& param) { return param.param.name; });

// Zeros that are no whole sector (from the middle of record 3 to the middle
// of record 5): the record they made impossible is lost, the blank record
// beside it and the date-time they zeroed are flagged, and the message says
// so first, each record counted once, a label never apart from its number.
TEST(RepairSalvageMessage, UnalignedZerosAreToldRecordByRecord) {
  TableFixture t({{0x04, 4, "Id"}, {0x01, 12, "Name"}, {0x15, 8, "When"}});
  testing::FixtureBlock block;
  for (int id = 1; id <= 8; ++id)
    block.records.push_back(t.record({std::int64_t{id}, "item " + std::to_string(id), 63.8e12 + id * 1000.0}));
  t.blocks.push_back(block);
  TempDir dir;
  t.write(dir.file("i.db"));
  TableImage image = t.image();
  image.fill(0, 300, 0x5A);
  image.zero(image.blockOffset(1) + 6 + 2 * 24 + 12, 2 * 24 - 5);
  image.write(dir.file("d.db"));
  const RepairOutcome outcome = RepairTable(dir.file("d.db"), dir.file("i.db"), dir.file("r.db"));
  const std::string nb = kNoBreakSpace;
  EXPECT_EQ(outcome.message,
            "Восстановление завершено! Создан файл:\r\n" + dir.file("r.db") +
                "\r\nВНИМАНИЕ! Поврежденная таблица восстановлена не полностью. Потеряно" + nb + "записей:" + nb +
                "1" + nb + "из" + nb + "8.\r\nПеренесено" + nb + "записей:" + nb + "7, из" + nb + "них" + nb +
                "могут" + nb + "быть" + nb + "неверны:" + nb + "2. Не перенесено: поврежденных" + nb + "записей" +
                nb + "—" + nb + "1.\r\nПоместите восстановленный\r\nфайл в рабочий каталог под именем "
                "Goods.db!\r\nУдалите из этого каталога старые файлы Goods.px и Goods.val\r\nОни будут созданы "
                "автоматически при следующем запуске Тарвел");
  EXPECT_EQ(outcome.salvage.recordsCopied, 7u);
  EXPECT_EQ(outcome.salvage.recordsDoubtful(), 2u);
  EXPECT_EQ(outcome.salvage.recordsRejected(), 1u);
}

#ifndef _WIN32  // runs pxtool through the POSIX shell
std::string PxtoolPath() {
  std::error_code error;
  const auto tool = std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "pxtool";
  return !error && std::filesystem::exists(tool) ? tool.string() : std::string();
}

// The counts in the report's JSON, as pxtool writes them.
std::string ByReasonJson(const Damage& d) {
  std::string json = "\"byReason\": {";
  for (std::size_t i = 0; i < engine::kSalvageReasonCount; ++i) {
    const auto reason = static_cast<SalvageReason>(i);
    json += (i == 0 ? "\"" : ", \"") + std::string(engine::ReasonName(reason)) +
            "\": " + std::to_string(d.counts.count(reason) ? d.counts.at(reason) : 0);
  }
  return json + "}";
}

// A Paradox 3 header of two fields is 191 bytes: the graft's 300 bytes run
// on into block 1. Whatever the damage left there, no record of the intact
// table (another table of the same structure) comes back, and what block 1
// lost is told.
TEST(RepairShortHeader, TakesNoRecordOfTheIntactTable) {
  const auto table = [](int firstId) {
    TableFixture t({{0x04, 4, "Id"}, {0x01, 20, "Name"}});
    t.version = 3;
    t.blockKb = 1;
    std::vector<std::string> records;
    for (int id = firstId; id < firstId + 100; ++id) records.push_back(t.record({std::int64_t{id}, "name"}));
    t.addRecords(records);
    return t;
  };
  for (const bool zeroed : {false, true}) {
    SCOPED_TRACE(zeroed ? "zeroed" : "noise");
    TempDir dir;
    table(5001).write(dir.file("i.db"));
    TableImage image = table(1).image();
    image.patch(0, zeroed ? std::string(300, '\0') : Noise(300, 7));
    image.write(dir.file("d.db"));
    const RepairOutcome outcome = RepairTable(dir.file("d.db"), dir.file("i.db"), dir.file("r.db"));
    engine::TableReader result(dir.file("r.db"));
    std::uint64_t n = 0;
    for (engine::RecordView r; result.next(&r); ++n) {
      const auto id = static_cast<std::uint8_t>(r.bytes[3]) | static_cast<std::uint8_t>(r.bytes[2]) << 8;
      EXPECT_LE(id, 100) << "a record of the intact table";
    }
    EXPECT_GT(n, 0u);
    // The loss told bounds the records that did not come back.
    const auto lost = outcome.salvage.recordsLost();
    EXPECT_LE(lost.atLeast, 100 - n);
    EXPECT_GE(lost.atMost, 100 - n);
    EXPECT_NE(outcome.message.find("восстановлена не полностью"), std::string::npos) << outcome.message;
  }
}

class PxtoolSalvageReport : public ::testing::TestWithParam<Case> {};

TEST_P(PxtoolSalvageReport, WritesTheSameCountsAsJson) {
  const Case& c = GetParam();
  if (PxtoolPath().empty()) GTEST_SKIP() << "pxtool is not built beside the tests";
  TempDir dir;
  WriteTables(c, dir);
  const std::string command = "'" + PxtoolPath() + "' repair --report '" + dir.file("r.json") + "' '" +
                              dir.file("d.db") + "' '" + dir.file("i.db") + "' '" + dir.file("r.db") + "' >'" +
                              dir.file("out") + "'";
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string json = testing::ReadFileBytes(dir.file("r.json"));
  EXPECT_NE(json.find(ByReasonJson(c.damage)), std::string::npos) << json;
  EXPECT_NE(json.find("\"copied\": " + std::to_string(Expected(c).size()) + ","), std::string::npos) << json;
  EXPECT_NE(json.find("\"blobValuesUnreadable\": " + std::to_string(c.damage.blobsUnreadable) + ","),
            std::string::npos)
      << json;
}

// The report does not depend on the intact table: the undamaged one will do.
INSTANTIATE_TEST_SUITE_P(Cases, PxtoolSalvageReport, ::testing::ValuesIn(Cases({false})),
                         [](const auto& param) { return param.param.name; });
#endif

}  // namespace
}  // namespace goodsfix
