// The completion message: its usual lines always, a summary of what was lost
// or may be wrong only when something was.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tables/completion_message.h"
#include "tables/repair.h"

namespace goodsfix {
namespace {

using engine::SalvageEntry;
using engine::SalvageReason;
using engine::SalvageReport;

const std::string kUsualLines =
    "Восстановление завершено! Создан файл:\r\nGoodsRes.db\r\nПоместите восстановленный\r\n"
    "файл в рабочий каталог под именем Goods.db!\r\n"
    "Удалите из этого каталога старые файлы Goods.px и Goods.val\r\n"
    "Они будут созданы автоматически при следующем запуске Тарвел";

SalvageReport With(std::initializer_list<std::pair<SalvageReason, std::uint32_t>> entries,
                   std::uint64_t copied = 100) {
  SalvageReport report;
  report.recordsCopied = copied;
  for (const auto& [reason, records] : entries) {
    SalvageEntry entry;
    entry.reason = reason;
    entry.records = records;
    report.add(entry);
  }
  return report;
}

struct Case {
  const char* name;
  SalvageReport report;
  std::string added;  // after the usual lines; empty: nothing
};

class CompletionMessageCases : public ::testing::TestWithParam<Case> {};

TEST_P(CompletionMessageCases, AddsTheSummaryOnlyWhenSomethingWasLost) {
  const std::string message = CompletionMessage("GoodsRes.db", "", GetParam().report);
  EXPECT_EQ(message, kUsualLines + GetParam().added);
  // The summary is there exactly when the outcome is a loss or a doubt.
  EXPECT_EQ(ResultOf(GetParam().report) != RepairResult::kWhole, !GetParam().added.empty());
}

const Case kCases[] = {
    {"NothingLost", With({}), ""},
    {"DoubtfulOnlyWarns", With({{SalvageReason::kUnplacedBlock, 7}}),
     "\r\nВНИМАНИЕ! Перенесены, но могут быть неверны: записей — 7."},
    // A block whose links were mended, all of its records read: no record
    // is in doubt, so none is counted as one.
    {"MendedLinksOnlyWarnsOfNoRecord", With({{SalvageReason::kDamagedLinks, 5}}), ""},
    {"MendedLinksBesideDoubtfulRecordsCountsRecordsOnly",
     With({{SalvageReason::kDamagedLinks, 5}, {SalvageReason::kZeroRun, 2}}),
     "\r\nВНИМАНИЕ! Перенесены, но могут быть неверны: записей — 2."},
    {"BlocksAndRecordsRejected",
     With({{SalvageReason::kZeroedBlock, 0}, {SalvageReason::kZeroedSector, 1}, {SalvageReason::kImpossibleValue, 1}}),
     "\r\nВНИМАНИЕ! Поврежденная таблица восстановлена не полностью. Перенесено записей: 100. "
     "Не перенесено: поврежденных блоков — 1, поврежденных записей — 2."},
    {"CutOffRecordsCountOneByOne", With({{SalvageReason::kCutByFileEnd, 9}}, 50),
     "\r\nВНИМАНИЕ! Поврежденная таблица восстановлена не полностью. Перенесено записей: 50. "
     "Не перенесено: поврежденных записей — 9."},
    {"SetAsideWithDoubtful",
     With({{SalvageReason::kDuplicateKey, 1}, {SalvageReason::kStaleCopy, 1}, {SalvageReason::kKeyOutOfOrder, 1}}),
     "\r\nВНИМАНИЕ! Поврежденная таблица восстановлена не полностью. Перенесено записей: 100. "
     "Не перенесено: повторов ключа — 1, устаревших копий записей — 1. "
     "Перенесены, но могут быть неверны: записей — 1."},
    {"BlobValuesOnly",
     [] {
       SalvageReport r = With({});
       r.blobsUnreadable = 3;
       return r;
     }(),
     "\r\nВНИМАНИЕ! Не удалось прочитать значений полей Memo/Graphic: 3 "
     "(файл .MB поврежденной таблицы отсутствует или поврежден)."},
};

INSTANTIATE_TEST_SUITE_P(Cases, CompletionMessageCases, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(CompletionMessageTest, BlobFileLineStaysInItsPlace) {
  const std::string message = CompletionMessage("R.db", "R.MB", With({{SalvageReason::kZeroedBlock, 0}}));
  EXPECT_NE(message.find("Goods.db!\r\nФайл R.MB переименуйте вместе с ним в Goods.MB!\r\nУдалите"),
            std::string::npos)
      << message;
  EXPECT_NE(message.find(std::string("\r\n") + kLossMark), std::string::npos);
}

// What the repair came to, read from the report alone: every reason that
// leaves something out is a loss, every reason that keeps a record in doubt
// a doubt, bytes that were never part of the table neither.
TEST(RepairResultTest, FollowsTheReportsReasons) {
  for (std::size_t i = 0; i < engine::kSalvageReasonCount; ++i) {
    const auto reason = static_cast<SalvageReason>(i);
    RepairResult expected = RepairResult::kWhole;
    switch (engine::ActionOf(reason)) {
      case engine::SalvageAction::kRejected:
      case engine::SalvageAction::kSetAside:
        expected = RepairResult::kLossy;
        break;
      case engine::SalvageAction::kKeptDoubtful:
        // A block's doubt (links mended) keeps no record in doubt.
        if (!engine::IsBlockReason(reason)) expected = RepairResult::kDoubtful;
        break;
      case engine::SalvageAction::kIgnored:
        break;
    }
    EXPECT_EQ(ResultOf(With({{reason, 1}})), expected) << engine::ReasonName(reason);
  }
  EXPECT_EQ(ResultOf(With({})), RepairResult::kWhole);
  EXPECT_EQ(ResultOf(With({{SalvageReason::kNotInTable, 1}})), RepairResult::kWhole);
  EXPECT_EQ(ResultOf(With({{SalvageReason::kKeyOutOfOrder, 1}, {SalvageReason::kDuplicateKey, 1}})),
            RepairResult::kLossy)
      << "a loss outweighs a doubt";
  SalvageReport blobs = With({{SalvageReason::kUnplacedBlock, 2}});
  blobs.blobsUnreadable = 1;
  EXPECT_EQ(ResultOf(blobs), RepairResult::kLossy) << "a memo value lost is a loss";
}

}  // namespace
}  // namespace goodsfix
