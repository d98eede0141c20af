// The completion message: its usual lines always, a summary of what was lost
// or may be wrong only when something was.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/rules/message_wrap.h"
#include "tables/completion_message.h"
#include "tables/repair.h"

namespace goodsfix {
namespace {

using engine::SalvageEntry;
using engine::SalvageReason;
using engine::SalvageReport;

const std::string kHead = "Восстановление завершено! Создан файл:\r\nGoodsRes.db";
const std::string kInstructions =
    "\r\nПоместите восстановленный\r\n"
    "файл в рабочий каталог под именем Goods.db!\r\n"
    "Удалите из этого каталога старые файлы Goods.px и Goods.val\r\n"
    "Они будут созданы автоматически при следующем запуске Тарвел";

// text with every '~' a no-break space: what the boxes never break.
std::string Held(std::string text) {
  std::string out;
  for (char c : text) {
    if (c == '~') out += kNoBreakSpace;
    else out += c;
  }
  return out;
}

struct Noted {
  SalvageReason reason;
  std::uint32_t records = 1;
  std::uint32_t heldAtLeast = 0;  // a rejected block's
  std::uint32_t heldAtMost = 0;
};

SalvageReport With(std::initializer_list<Noted> entries, std::uint64_t copied = 100) {
  SalvageReport report;
  report.recordsCopied = copied;
  for (const Noted& n : entries) {
    SalvageEntry entry;
    entry.reason = n.reason;
    entry.records = n.records;
    entry.heldAtLeast = n.heldAtLeast;
    entry.heldAtMost = n.heldAtMost;
    report.add(entry);
  }
  return report;
}

struct Case {
  const char* name;
  SalvageReport report;
  std::string summary;  // between the result's name and the instructions ('~': no-break space); empty: none
  MendedDamage mended = {};
};

class CompletionMessageCases : public ::testing::TestWithParam<Case> {};

TEST_P(CompletionMessageCases, SummaryComesFirstAndWarnsOnlyWhenSomethingWasLost) {
  const std::string message = CompletionMessage("GoodsRes.db", "", GetParam().report, nullptr, GetParam().mended);
  const std::string summary = GetParam().summary.empty() ? "" : "\r\n" + Held(GetParam().summary);
  EXPECT_EQ(message, kHead + summary + kInstructions);
  // The loss mark is there exactly when the outcome is a loss or a doubt;
  // damage mended at no cost is told without it.
  EXPECT_EQ(ResultOf(GetParam().report) != RepairResult::kWhole,
            GetParam().summary.find(kLossMark) != std::string::npos);
}

const std::string kLinksMended =
    "Связи между блоками поврежденной таблицы были нарушены: порядок записей восстановлен по уцелевшим связям, "
    "все блоки с записями найдены.";
const std::string kHeaderFromIntact =
    "Описание полей в заголовке поврежденной таблицы повреждено: использовано описание из неповрежденной таблицы.";

const Case kCases[] = {
    {"NothingLost", With({}), ""},
    {"DoubtfulOnlyWarns", With({{SalvageReason::kUnplacedBlock, 7}}),
     "ВНИМАНИЕ! Перенесено~записей:~100, из~них~могут~быть~неверны:~7."},
    // A block whose links were mended, all of its records read: no record
    // is in doubt, so none is counted as one; the damage is told, with no
    // warning.
    {"MendedLinksAreToldWithoutAWarning", With({{SalvageReason::kDamagedLinks, 5}}), kLinksMended},
    {"MendedLinksBesideDoubtfulRecordsCountsRecordsOnly",
     With({{SalvageReason::kDamagedLinks, 5}, {SalvageReason::kZeroRun, 2}}),
     "ВНИМАНИЕ! Перенесено~записей:~100, из~них~могут~быть~неверны:~2.\r\n" + kLinksMended},
    // Links mended beside a block lost: every block was not found.
    {"MendedLinksBesideABlockLost",
     With({{SalvageReason::kDamagedLinks, 1}, {SalvageReason::kBadRecordCount, 0, 0, 40}}),
     "ВНИМАНИЕ! Поврежденная таблица восстановлена не полностью. "
     "Потеряно~записей:~от~0~до~40~из~100–140.\r\n"
     "Перенесено~записей:~100. Не перенесено: поврежденных~блоков~—~1.\r\n"
     "Связи между блоками поврежденной таблицы были нарушены: порядок записей восстановлен по уцелевшим "
     "связям."},
    // The damaged file's header past the graft did not serve: told, no
    // warning, after the links.
    {"HeaderFromIntactIsToldWithoutAWarning", With({{SalvageReason::kDamagedLinks, 2}}),
     kLinksMended + "\r\n" + kHeaderFromIntact, MendedDamage{true}},
    {"HeaderFromIntactAfterTheLoss", With({{SalvageReason::kCutByFileEnd, 9}}, 50),
     "ВНИМАНИЕ! Поврежденная таблица восстановлена не полностью. Потеряно~записей:~9~из~59.\r\n"
     "Перенесено~записей:~50. Не перенесено: поврежденных~записей~—~9.\r\n" + kHeaderFromIntact,
     MendedDamage{true}},
    {"BlocksNotInTheTableAreNotTold", With({{SalvageReason::kNotInTable, 1}}), ""},
    // Records counted one by one: the loss is exact, and so is the total.
    {"RecordsRejectedAreCountedExactly", With({{SalvageReason::kCutByFileEnd, 9}}, 50),
     "ВНИМАНИЕ! Поврежденная таблица восстановлена не полностью. Потеряно~записей:~9~из~59.\r\n"
     "Перенесено~записей:~50. Не перенесено: поврежденных~записей~—~9."},
    // A zeroed block the chain named held 1 to 85 records: a range, never
    // a guess.
    {"BlockOfUnknownCountGivesARange",
     With({{SalvageReason::kZeroedBlock, 0, 1, 85},
           {SalvageReason::kZeroedSector, 1},
           {SalvageReason::kImpossibleValue, 1}},
          3953),
     "ВНИМАНИЕ! Поврежденная таблица восстановлена не полностью. "
     "Потеряно~записей:~от~3~до~87~из~3956–4040.\r\n"
     "Перенесено~записей:~3953. Не перенесено: поврежденных~блоков~—~1, поврежденных~записей~—~2."},
    {"BlockOutsideTheChainMayHaveHeldNone", With({{SalvageReason::kBadRecordCount, 0, 0, 40}}),
     "ВНИМАНИЕ! Поврежденная таблица восстановлена не полностью. "
     "Потеряно~записей:~от~0~до~40~из~100–140.\r\n"
     "Перенесено~записей:~100. Не перенесено: поврежденных~блоков~—~1."},
    // Blocks past a cut end: how many records they held nothing tells.
    {"BlocksCutOffGiveALowerBound",
     [] {
       SalvageReport r = With({{SalvageReason::kZeroedSector, 2}});
       SalvageEntry cut;
       cut.reason = SalvageReason::kBlocksCutOff;
       cut.blocks = 3;
       cut.heldAtLeast = 1;
       r.add(cut);
       return r;
     }(),
     "ВНИМАНИЕ! Поврежденная таблица восстановлена не полностью. Потеряно~записей:~не~менее~3.\r\n"
     "Перенесено~записей:~100. Не перенесено: блоков~за~обрезанным~концом~файла~—~не~менее~3, "
     "поврежденных~записей~—~2."},
    // Bytes too few for a block header held no record.
    {"TrailingBytesLoseNoRecord", With({{SalvageReason::kTrailingBytes, 0, 0, 0}}),
     "ВНИМАНИЕ! Поврежденная таблица восстановлена не полностью.\r\n"
     "Перенесено~записей:~100. Не перенесено: поврежденных~блоков~—~1."},
    // A repeated key or a stale copy is not a record of the table lost.
    {"SetAsideWithDoubtful",
     With({{SalvageReason::kDuplicateKey, 1}, {SalvageReason::kStaleCopy, 1}, {SalvageReason::kKeyOutOfOrder, 1}}),
     "ВНИМАНИЕ! Поврежденная таблица восстановлена не полностью.\r\n"
     "Перенесено~записей:~100, из~них~могут~быть~неверны:~1. "
     "Не перенесено: повторов~ключа~—~1, устаревших~копий~записей~—~1."},
    {"BlobValuesOnly",
     [] {
       SalvageReport r = With({});
       r.blobsUnreadable = 3;
       return r;
     }(),
     "ВНИМАНИЕ! Не~удалось~прочитать~значений~полей~Memo/Graphic:~3 "
     "(файл .MB поврежденной таблицы отсутствует или поврежден)."},
};

INSTANTIATE_TEST_SUITE_P(Cases, CompletionMessageCases, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(CompletionMessageTest, BlobFileLineStaysInItsPlace) {
  const std::string message = CompletionMessage("R.db", "R.MB", With({{SalvageReason::kZeroedBlock, 0}}));
  EXPECT_NE(message.find("Goods.db!\r\nФайл R.MB переименуйте вместе с ним в Goods.MB!\r\nУдалите"),
            std::string::npos)
      << message;
  EXPECT_NE(message.find(std::string("R.db\r\n") + kLossMark), std::string::npos) << message;
}

// The boxes' shared wrap rule breaks the summary between phrases, never
// between a label and its number, however narrow the box.
TEST(CompletionMessageTest, SummaryWrapsBetweenPhrasesOnly) {
  const std::string message = CompletionMessage(
      "R.db", "", With({{SalvageReason::kZeroedBlock, 0, 1, 85}, {SalvageReason::kZeroedSector, 7}}, 3953));
  auto width = [](const std::string& s) {
    int chars = 0;
    for (unsigned char ch : s) chars += (ch & 0xC0) != 0x80;
    return chars * 10;
  };
  const std::vector<std::string> lines = app::WrapMessage(message, 45 * 10, width);
  for (const char* phrase : {"Потеряно~записей:~от~8~до~92~из~3961–4045.", "Перенесено~записей:~3953.",
                             "поврежденных~блоков~—~1,", "поврежденных~записей~—~7."}) {
    bool whole = false;
    for (const std::string& line : lines) whole = whole || line.find(Held(phrase)) != std::string::npos;
    EXPECT_TRUE(whole) << phrase;
  }
  EXPECT_GT(lines.size(), 8u) << "the summary's lines were broken";
}

// A record the reader kept in doubt that the copy then set aside (its key
// repeats one copied before it) is in no result: it is counted once, as set
// aside, whether it was flagged on its own or with its unplaced block.
TEST(SalvageReportCount, RecordSetAsideIsNotAlsoInDoubt) {
  SalvageReport read;
  SalvageEntry zeros;
  zeros.reason = SalvageReason::kZeroRun;
  zeros.offset = 0x1000 + 6 + 2 * 12;
  zeros.length = 12;
  zeros.bytes.assign(12, 0);
  read.add(zeros);
  SalvageEntry unplaced;
  unplaced.reason = SalvageReason::kUnplacedBlock;
  unplaced.offset = 0x1800;
  unplaced.records = 3;
  unplaced.length = 1024;
  read.add(unplaced);
  SalvageEntry keyed = zeros;
  keyed.reason = SalvageReason::kKeyOutOfOrder;
  keyed.offset = 0x2000 + 6;
  read.add(keyed);
  ASSERT_EQ(read.recordsDoubtful(), 5u);

  SalvageReport copied;
  copied.recordsCopied = 40;
  for (std::uint64_t offset : {std::uint64_t{0x1000 + 6 + 2 * 12}, std::uint64_t{0x1800 + 6 + 12}}) {
    SalvageEntry set;
    set.reason = SalvageReason::kDuplicateKey;
    set.offset = offset;
    set.length = 12;
    copied.add(set);
  }
  read.merge(copied);
  EXPECT_EQ(read.recordsSetAside(), 2u);
  EXPECT_EQ(read.recordsDoubtful(), 3u);  // two of the unplaced block's, the key out of order
  EXPECT_EQ(read.count(SalvageReason::kZeroRun), 0u);
  EXPECT_EQ(read.count(SalvageReason::kUnplacedBlock), 2u);
  // The zero-run entry is gone: the set-aside entry stands for the record.
  EXPECT_EQ(read.entries.size(), 4u);
  EXPECT_EQ(read.entryBytes, 12u);
  EXPECT_EQ(ResultOf(read), RepairResult::kLossy);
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
