#include "tables/completion_message.h"

#include <cstdint>
#include <vector>

#include "platform/paths.h"

namespace goodsfix {

namespace {

using engine::SalvageReason;
using engine::SalvageReport;

std::string Joined(const std::vector<std::string>& parts, const char* between) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += between;
    text += part;
  }
  return text;
}

// A label with its number, held together: the message boxes break lines at
// blanks only, and never inside a phrase built here.
std::string Phrase(const std::string& words) {
  std::string held;
  for (char c : words) {
    if (c == ' ') held += kNoBreakSpace;
    else held += c;
  }
  return held;
}

std::string N(std::uint64_t n) { return std::to_string(n); }

// "name — n", or nothing for 0.
void Add(std::vector<std::string>* parts, const char* name, std::uint64_t n) {
  if (n > 0) parts->push_back(Phrase(std::string(name) + " — " + N(n)));
}

// How many records of the table the result lacks, and of how many: exact
// where every lost record was counted, a range where rejected blocks held
// an unknown number, a lower bound where blocks were lost past a cut end.
// Empty when no record is known or suspected lost.
std::string LostPhrase(const SalvageReport& s) {
  const SalvageReport::LostRecords lost = s.recordsLost();
  const std::uint64_t copied = s.recordsCopied;
  if (!lost.bounded) return Phrase("Потеряно записей: не менее " + N(lost.atLeast));
  if (lost.atMost == 0) return "";
  if (lost.atLeast == lost.atMost)
    return Phrase("Потеряно записей: " + N(lost.atLeast) + " из " + N(copied + lost.atLeast));
  return Phrase("Потеряно записей: от " + N(lost.atLeast) + " до " + N(lost.atMost) + " из " +
                N(copied + lost.atLeast) + "–" + N(copied + lost.atMost));
}

// What the copy lost, set aside or could not vouch for, in numbers, what
// matters most first; empty when nothing was.
std::vector<std::string> SummaryLines(const SalvageReport& s) {
  std::vector<std::string> lines;
  const std::uint64_t doubtful = s.recordsDoubtful();
  std::string copied = Phrase("Перенесено записей: " + N(s.recordsCopied));
  if (doubtful > 0) copied += ", " + Phrase("из них могут быть неверны: " + N(doubtful));
  if (s.blocksRejected() + s.recordsRejected() + s.recordsSetAside() > 0) {
    std::string lead = std::string(kLossMark) + " Поврежденная таблица восстановлена не полностью.";
    if (const std::string phrase = LostPhrase(s); !phrase.empty()) lead += " " + phrase + ".";
    lines.push_back(lead);
    std::vector<std::string> parts;
    const std::uint64_t cutOff = s.count(SalvageReason::kBlocksCutOff);
    Add(&parts, "поврежденных блоков", s.blocksRejected() - cutOff);
    // A lower bound: only the links of the blocks left say how long it was.
    if (cutOff > 0) parts.push_back(Phrase("блоков за обрезанным концом файла — не менее " + N(cutOff)));
    Add(&parts, "поврежденных записей", s.recordsRejected());
    Add(&parts, "повторов ключа", s.count(SalvageReason::kDuplicateKey));
    Add(&parts, "устаревших копий записей", s.count(SalvageReason::kStaleCopy));
    lines.push_back(copied + ". Не перенесено: " + Joined(parts, ", ") + ".");
  } else if (doubtful > 0) {
    // Nothing left out, but records whose bytes may not be what was there:
    // the user must look at them before trusting the result.
    lines.push_back(std::string(kLossMark) + " " + copied + ".");
  }
  if (s.blobsUnreadable > 0) {
    // The records are there, but some memo or picture values are not:
    // the user must know before throwing the damaged files away.
    lines.push_back(std::string(kLossMark) + " " +
                    Phrase("Не удалось прочитать значений полей Memo/Graphic: " + N(s.blobsUnreadable)) +
                    " (файл .MB поврежденной таблицы отсутствует или поврежден).");
  }
  return lines;
}

// Damage that cost nothing, told so the user knows the damaged file was
// worse than the result shows: no loss mark, the summary above tells any
// loss.
std::vector<std::string> MendedLines(const SalvageReport& s, const MendedDamage& mended) {
  std::vector<std::string> lines;
  if (s.count(SalvageReason::kDamagedLinks) > 0) {
    // Every block was read when none was rejected: the links lost no
    // records, they only had to be read past.
    lines.push_back(std::string("Связи между блоками поврежденной таблицы были нарушены: порядок записей "
                                "восстановлен по уцелевшим связям") +
                    (s.blocksRejected() == 0 ? ", все блоки с записями найдены." : "."));
  }
  if (mended.headerFromIntact)
    lines.push_back("Описание полей в заголовке поврежденной таблицы повреждено: использовано описание "
                    "из неповрежденной таблицы.");
  return lines;
}

// Where the structure came from, after the result's name.
std::string StructureLine(const StructureNote& n) {
  const std::string fields = Phrase("полей — " + N(n.fields));
  if (!n.structureFile.empty()) return "Структура таблицы взята из файла " + n.structureFile + ": " + fields + ".";
  return "Структура таблицы восстановлена по поврежденному файлу: " + fields +
         (n.namesRecovered ? ", имена полей восстановлены."
                           : ", имена полей не сохранились (поля названы " + n.firstName +
                                 (n.lastName != n.firstName ? "–" + n.lastName : "") + ").");
}

// How records whose field names were made up reach a table of the right
// names: the host engine's INSERT ... SELECT * pairs fields by position.
std::string PositionalCopyLine(const std::string& result) {
  return "Если Тарвел не примет файл с такими именами полей, перенесите записи в опустошенную таблицу "
         "той же структуры запросом INSERT INTO \"Goods.db\" SELECT * FROM \"" + platform::NamePart(result) +
         "\": поля переносятся по порядку, а не по именам.";
}

}  // namespace

std::string CompletionMessage(const std::string& result, const std::string& resultBlob,
                              const SalvageReport& salvage, const StructureNote* structure,
                              const MendedDamage& mended) {
  std::vector<std::string> lines = {"Восстановление завершено! Создан файл:", result};
  if (structure) {
    lines.push_back(StructureLine(*structure));
    if (!structure->choices.empty())
      lines.push_back("Что по файлу не отличить, выбрано так (значения записей от этого не зависят):");
    for (const std::string& choice : structure->choices) lines.push_back(choice + ".");
    // What the structure may have lost is a loss too.
    for (const std::string& doubt : structure->doubts) lines.push_back(std::string(kLossMark) + " " + doubt + ".");
  }
  // What was lost comes before what to do with the result: it may change
  // whether the user puts the result in place at all.
  for (std::string& line : SummaryLines(salvage)) lines.push_back(std::move(line));
  for (std::string& line : MendedLines(salvage, mended)) lines.push_back(std::move(line));
  lines.push_back("Поместите восстановленный");
  lines.push_back("файл в рабочий каталог под именем Goods.db!");
  if (!resultBlob.empty()) {
    lines.push_back("Файл " + resultBlob + " переименуйте вместе с ним в Goods.MB!");
  }
  lines.push_back("Удалите из этого каталога старые файлы Goods.px и Goods.val");
  lines.push_back("Они будут созданы автоматически при следующем запуске Тарвел");
  if (structure && !structure->namesRecovered) lines.push_back(PositionalCopyLine(result));
  return Joined(lines, "\r\n");
}

}  // namespace goodsfix
