#include "tables/completion_message.h"

#include <cstdint>
#include <vector>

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

}  // namespace

std::string CompletionMessage(const std::string& result, const std::string& resultBlob,
                              const engine::SalvageReport& salvage) {
  std::vector<std::string> lines = {
      "Восстановление завершено! Создан файл:",
      result,
      "Поместите восстановленный",
      "файл в рабочий каталог под именем Goods.db!",
  };
  if (!resultBlob.empty()) {
    lines.push_back("Файл " + resultBlob + " переименуйте вместе с ним в Goods.MB!");
  }
  lines.push_back("Удалите из этого каталога старые файлы Goods.px и Goods.val");
  lines.push_back("Они будут созданы автоматически при следующем запуске Тарвел");
  for (std::string& line : SalvageLines(salvage)) lines.push_back(std::move(line));
  return Joined(lines, "\r\n");
}

}  // namespace goodsfix
