// The repair end to end on real tables: damage the first 300 bytes of a
// copy, repair it with the original (or an older, shorter copy of it) as the
// intact table, and compare the result's records with the original's.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "platform/files.h"
#include "tables/engine/table_family.h"
#include "tables/error.h"
#include "tables/format/file_names.h"
#include "tables/format/header.h"
#include "tables/repair.h"
#include "tables/working_copy.h"
#include "tests/support/file_snapshot.h"
#include "tests/support/samples.h"
#include "tests/support/table_fixture.h"
#include "tests/core/table_records.h"
#include "tests/support/temp_dir.h"

namespace goodsfix {
namespace {

using testing::FileSnapshot;
using testing::PutLe16;
using testing::ReadFileBytes;
using testing::ReadRecords;
using testing::TempDir;
using testing::WriteFileBytes;

const char* const kTables[] = {
    "delphi-db-samples/lekarstva.DB",      // keyed, memo blobs, cp866 text
    "paradoxdriver/db-history/NOTE1251.DB",  // keyed, memo blobs, cp1251 text
    "rparadox/biolife.db",                 // keyed, graphic blobs, lower-case .mb
    "rparadox/of_cp866.db",                // unkeyed, level 4, Cyrillic names and text
    "delphi-diary/DIARY.DB",               // unkeyed, cp1251 text
    "delphi-db-samples/TelephNum.DB",      // keyed, cp1251 text
    "paradoxdriver/areas/ZIPCODES.DB",     // keyed, 43,185 records, last block cut short
};

enum class Damage { kZeroes, kRandom, kCounters };

std::string Damaged(std::string bytes, Damage damage) {
  std::mt19937 random(7);
  switch (damage) {
    case Damage::kZeroes:
      std::fill(bytes.begin(), bytes.begin() + format::kGraftSize, '\0');
      break;
    case Damage::kRandom:
      for (std::size_t i = 0; i < format::kGraftSize; ++i) bytes[i] = static_cast<char>(random());
      break;
    case Damage::kCounters:  // record count, block counters and links, free list, auto-increment
      for (std::size_t at : {0x06, 0x08, 0x0A, 0x0C, 0x0E, 0x10, 0x3A, 0x49, 0x4B, 0x4D}) {
        PutLe16(bytes, at, random() & 0xFFFF);
      }
      break;
  }
  return bytes;
}

// The table as it was when it held only its first block: an older, shorter
// copy of the same structure.
std::string OlderShorterCopy(const std::string& table) {
  const auto h = testing::View(table);
  const std::size_t header = format::DecodeLe16(h, 2), block = format::DecodeU8(h, 5) * 1024u;
  if (format::DecodeLe16(h, 0x0E) != 1 || table.size() < header + block) return table;
  std::string copy = table.substr(0, header + block);
  const int add = format::DecodeLeS16(h, header + 4);
  const unsigned records = add < 0 ? 0 : static_cast<unsigned>(add) / format::DecodeLe16(h, 0) + 1;
  PutLe16(copy, 0x06, records);
  PutLe16(copy, 0x08, 0);
  for (std::size_t at : {0x0A, 0x0C, 0x10, 0x3A}) PutLe16(copy, at, 1);
  PutLe16(copy, 0x4D, 0);
  PutLe16(copy, header, 0);  // block 1 is the last
  return copy;
}

struct Outcome {
  std::string message;
  std::vector<std::string> records;
};

// Repairs a damaged copy of sample with intact_bytes as the intact table.
Outcome RepairCopy(const std::string& sample, Damage damage, const std::string& intact_bytes) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("Office"));
  const std::string damaged = dir.file("Goods.db"), intact = dir.file("Office/Goods.db");
  const std::string result = dir.file("GoodsRes.db");
  WriteFileBytes(damaged, Damaged(ReadFileBytes(sample), damage));
  WriteFileBytes(intact, intact_bytes);
  if (const std::string blob = engine::FindBlobFile(sample); !blob.empty()) {
    dir.copy(blob, "Goods.mb");
    dir.copy(blob, "Office/Goods.mb");
  }
  const auto damaged_before = FileSnapshot::Of(damaged), intact_before = FileSnapshot::Of(intact);
  const bool blobs = !engine::FindBlobFile(sample).empty();
  FileSnapshot damaged_blob_before, intact_blob_before;
  if (blobs) {
    damaged_blob_before = FileSnapshot::Of(dir.file("Goods.mb"));
    intact_blob_before = FileSnapshot::Of(dir.file("Office/Goods.mb"));
  }
  Outcome outcome;
  try {
    outcome.message = Repair(damaged, intact, result);
    outcome.records = ReadRecords(result);
  } catch (const std::exception& e) {
    outcome.message = std::string("error: ") + e.what();
  }
  EXPECT_TRUE(FileSnapshot::Of(damaged) == damaged_before) << sample;
  EXPECT_TRUE(FileSnapshot::Of(intact) == intact_before) << sample;
  if (blobs) {
    EXPECT_TRUE(FileSnapshot::Of(dir.file("Goods.mb")) == damaged_blob_before) << sample;
    EXPECT_TRUE(FileSnapshot::Of(dir.file("Office/Goods.mb")) == intact_blob_before) << sample;
  }
  EXPECT_FALSE(platform::PathExists(dir.file("Tmp_GoodsRes.db"))) << sample;
  EXPECT_FALSE(platform::PathExists(dir.file("Tmp_GoodsRes.mb"))) << sample;
  return outcome;
}

std::string Expected(const TempDir& dir, bool blobs) {
  std::string text = "Восстановление завершено! Создан файл:\r\n" + dir.file("GoodsRes.db") + "\r\n"
                     "Поместите восстановленный\r\nфайл в рабочий каталог под именем Goods.db!\r\n";
  if (blobs) text += "Файл " + dir.file("GoodsRes.mb") + " переименуйте вместе с ним в Goods.MB!\r\n";
  return text + "Удалите из этого каталога старые файлы Goods.px и Goods.val\r\n"
                "Они будут созданы автоматически при следующем запуске Тарвел";
}

TEST(RepairSamplesTest, EveryRecordComesBackInOrderByteForByte) {
  GOODSFIX_REQUIRE_SAMPLES();
  for (const char* name : kTables) {
    const std::string sample = testing::SamplesDir() + "/" + name;
    const std::vector<std::string> original = ReadRecords(sample);
    const std::string bytes = ReadFileBytes(sample);
    for (Damage damage : {Damage::kZeroes, Damage::kRandom, Damage::kCounters}) {
      if (bytes.size() > 1000000 && damage != Damage::kZeroes) continue;  // keeps the suite fast
      for (const std::string& intact : {bytes, OlderShorterCopy(bytes)}) {
        const Outcome outcome = RepairCopy(sample, damage, intact);
        const std::string where = std::string(name) + " damage " +
                                  std::to_string(static_cast<int>(damage)) +
                                  (intact.size() == bytes.size() ? " intact original" : " intact older");
        EXPECT_EQ(outcome.message.rfind("Восстановление завершено!", 0), 0u) << where << ": " << outcome.message;
        EXPECT_EQ(outcome.records.size(), original.size()) << where;
        EXPECT_TRUE(outcome.records == original) << where;
      }
    }
  }
}

TEST(RepairSamplesTest, CompletionMessageNamesTheResultAndItsBlobFile) {
  GOODSFIX_REQUIRE_SAMPLES();
  for (const char* name : {"delphi-diary/DIARY.DB", "rparadox/biolife.db"}) {
    const std::string sample = testing::SamplesDir() + "/" + name;
    TempDir dir;
    const std::string damaged = dir.copy(sample, "Goods.db");
    const std::string intact = dir.copy(sample, "Intact.db");
    if (const std::string blob = engine::FindBlobFile(sample); !blob.empty()) {
      dir.copy(blob, "Goods.mb");
      dir.copy(blob, "Intact.mb");
    }
    const std::string message = Repair(damaged, intact, dir.file("GoodsRes.db"));
    EXPECT_EQ(message, Expected(dir, !engine::FindBlobFile(sample).empty())) << name;
  }
}

// A damaged table whose blob file is gone still gives every record, but the
// message must not pass for a full success: the memo and picture values that
// lived in the blob file are missing from the result.
TEST(RepairSamplesTest, MissingDamagedBlobFileIsReportedInTheMessage) {
  GOODSFIX_REQUIRE_SAMPLES();
  const std::string sample = testing::SamplesDir() + "/delphi-db-samples/lekarstva.DB";
  TempDir dir;
  const std::string damaged = dir.file("Goods.db");
  WriteFileBytes(damaged, Damaged(ReadFileBytes(sample), Damage::kZeroes));
  const std::string intact = dir.copy(sample, "Intact.db");
  dir.copy(engine::FindBlobFile(sample), "Intact.mb");
  const std::string message = Repair(damaged, intact, dir.file("GoodsRes.db"));
  EXPECT_EQ(message.rfind("Восстановление завершено! Создан файл:\r\n", 0), 0u) << message;
  const std::string warning =
      "GoodsRes.db\r\nВНИМАНИЕ! Не\u00A0удалось\u00A0прочитать\u00A0значений\u00A0полей\u00A0Memo/Graphic:\u00A0";
  ASSERT_NE(message.find(warning), std::string::npos) << message;
  EXPECT_GT(std::stoul(message.substr(message.find(warning) + warning.size())), 0u) << message;
  EXPECT_EQ(ReadRecords(dir.file("GoodsRes.db")).size(), ReadRecords(sample).size());
}

}  // namespace
}  // namespace goodsfix
