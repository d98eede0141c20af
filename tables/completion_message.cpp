#include "tables/completion_message.h"

#include <cstdint>
#include <vector>

#include "platform/paths.h"

namespace goodsfix {

namespace {

// "name: n", or nothing for 0.
void Add(std::vector<std::string>* parts, const char* name, std::uint64_t n) {
  if (n > 0) parts->push_back(std::string(name) + " " + std::to_string(n));
}

std::string Joined(const std::vector<std::string>& parts, const char* between) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += between;
    text += part;
  }
  return text;
}

// What the copy lost, set aside or could not vouch for, in numbers; empty
// when nothing was.
std::vector<std::string> SalvageLines(const engine::SalvageReport& s) {
  std::vector<std::string> lines;
  if (s.blocksRejected() + s.recordsRejected() + s.recordsSetAside() > 0) {
    std::vector<std::string> parts;
    const std::uint64_t cutOff = s.count(engine::SalvageReason::kBlocksCutOff);
    Add(&parts, "поврежденных блоков —", s.blocksRejected() - cutOff);
    // A lower bound: only the links of the blocks left say how long it was.
    Add(&parts, "блоков за обрезанным концом файла — не менее", cutOff);
    Add(&parts, "поврежденных записей —", s.recordsRejected());
    Add(&parts, "повторов ключа —", s.count(engine::SalvageReason::kDuplicateKey));
    Add(&parts, "устаревших копий записей —", s.count(engine::SalvageReason::kStaleCopy));
    std::string line = std::string(kLossMark) + " Поврежденная таблица восстановлена не полностью. Перенесено записей: " +
                       std::to_string(s.recordsCopied) + ". Не перенесено: " + Joined(parts, ", ") + ".";
    if (s.recordsDoubtful() > 0)
      line += " Перенесены, но могут быть неверны: записей — " + std::to_string(s.recordsDoubtful()) + ".";
    lines.push_back(line);
  } else if (s.recordsDoubtful() > 0) {
    // Nothing left out, but records whose bytes may not be what was there:
    // the user must look at them before trusting the result.
    lines.push_back(std::string(kLossMark) + " Перенесены, но могут быть неверны: записей — " +
                    std::to_string(s.recordsDoubtful()) + ".");
  }
  if (s.blobsUnreadable > 0) {
    // The records are there, but some memo or picture values are not:
    // the user must know before throwing the damaged files away.
    lines.push_back(std::string(kLossMark) + " Не удалось прочитать значений полей Memo/Graphic: " +
                    std::to_string(s.blobsUnreadable) +
                    " (файл .MB поврежденной таблицы отсутствует или поврежден).");
  }
  return lines;
}

// Where the structure came from, after the result's name.
std::string StructureLine(const StructureNote& n) {
  const std::string fields = "полей — " + std::to_string(n.fields);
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
                              const engine::SalvageReport& salvage, const StructureNote* structure) {
  std::vector<std::string> lines = {"Восстановление завершено! Создан файл:", result};
  if (structure) {
    lines.push_back(StructureLine(*structure));
    if (!structure->choices.empty())
      lines.push_back("Что по файлу не отличить, выбрано так (значения записей от этого не зависят):");
    for (const std::string& choice : structure->choices) lines.push_back(choice + ".");
  }
  for (const char* line : {"Поместите восстановленный", "файл в рабочий каталог под именем Goods.db!"})
    lines.push_back(line);
  if (!resultBlob.empty()) {
    lines.push_back("Файл " + resultBlob + " переименуйте вместе с ним в Goods.MB!");
  }
  lines.push_back("Удалите из этого каталога старые файлы Goods.px и Goods.val");
  lines.push_back("Они будут созданы автоматически при следующем запуске Тарвел");
  if (structure && !structure->namesRecovered) lines.push_back(PositionalCopyLine(result));
  // What the structure may have lost is a loss too.
  if (structure) {
    for (const std::string& doubt : structure->doubts) lines.push_back(std::string(kLossMark) + " " + doubt + ".");
  }
  for (std::string& line : SalvageLines(salvage)) lines.push_back(std::move(line));
  return Joined(lines, "\r\n");
}

}  // namespace goodsfix
