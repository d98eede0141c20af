#include "tables/repair_messages.h"

#include "platform/files.h"

namespace goodsfix {

namespace {

std::string OpenFailure(const char* what, const std::string& path, const std::string& systemText) {
  const std::string named = path.empty() ? path : platform::AbsolutePath(path);
  return std::string(what) + " \"" + named + "\". " + systemText;
}

}  // namespace

std::string CannotOpenFileMessage(const std::string& path, const std::string& systemText) {
  return OpenFailure("Cannot open file", path, systemText);
}

std::string CannotCreateFileMessage(const std::string& path, const std::string& systemText) {
  return OpenFailure("Cannot create file", path, systemText);
}

std::string SourcesAreOneFileMessage(const std::string& openFailure) {
  return openFailure +
         "\r\nПоврежденный и НЕ поврежденный файлы — один и тот же файл. Укажите другой НЕ "
         "поврежденный файл.";
}

std::string CopyFailedMessage(const std::string& path, const std::string& systemText) {
  return "ОШИБКА копирования файла \"" + path + "\": " + systemText;
}

std::string DeleteOldFileFailedMessage(const std::string& path, const std::string& systemText) {
  return "ОШИБКА удаления старого файла \"" + path + "\": " + systemText;
}

std::string CreateFailedMessage(const std::string& path, const std::string& systemText) {
  return "ОШИБКА создания файла \"" + path + "\": " + systemText;
}

std::string WriteToDiskFailedMessage(const std::string& path, const std::string& systemText) {
  return "ОШИБКА записи файла \"" + path + "\" на диск: " + systemText;
}

std::string NameTooLongMessage(const std::string& name, const platform::NameLimit& limit) {
  using Counts = platform::NameLimit::Counts;
  const std::string count = std::to_string(limit.limit);
  std::string first;
  switch (limit.counts) {
    case Counts::kPathCharacters:
      first = "ОШИБКА! Имя файла длиннее " + count + " символов, такое имя не поддерживается: ";
      break;
    case Counts::kNameBytes:
      first = "ОШИБКА! Имя файла длиннее " + count + " байт, такое имя не поддерживается: ";
      break;
    case Counts::kPathBytes:
      first = "ОШИБКА! Путь длиннее " + count + " байт, такой путь не поддерживается: ";
      break;
  }
  return first + name + "\r\n" +
         "Этот файл создает восстановление: укажите для восстановленного файла более короткий путь.";
}

std::string StructureUndeterminedMessage(const std::vector<std::string>& undetermined) {
  std::string text = "ОШИБКА! Структуру таблицы не удалось определить по поврежденному файлу. Не определено:";
  for (const std::string& item : undetermined) text += "\r\n" + item;
  if (undetermined.empty()) text += "\r\nструктура таблицы";
  return text + "\r\nУкажите неповрежденную таблицу той же структуры!";
}

std::string InferredStructureImpossibleMessage(const std::string& fault) {
  return "ОШИБКА! Структура, определенная по поврежденному файлу, невозможна: " + fault + ".";
}

std::string StructureDoesNotFitMessage(const std::string& structureFile, const std::string& reason) {
  const std::string what = structureFile.empty()
                               ? std::string("Структура, определенная по поврежденному файлу, не подходит к его блокам")
                               : "Структура из файла \"" + structureFile + "\" не подходит к поврежденной таблице";
  return "ОШИБКА! " + what + ": " + reason + ".";
}

std::string BlocksDoNotFitReason(std::uint64_t judged, std::uint64_t parsed, std::uint64_t holdingSmaller,
                                 std::size_t recordSize, std::size_t blockSize) {
  const std::string sample = std::to_string(judged) + " проверенных";
  if (parsed == 0)
    return "ни один из " + sample + " блоков не читается с такой структурой (это не таблица Paradox, "
           "или у нее другой размер записи или блока)";
  if (parsed * 2 < judged)
    return "число записей сходится с размером записи " + std::to_string(recordSize) + " байт лишь в " +
           std::to_string(parsed) + " блоках из " + sample + " (другой размер записи или блока)";
  if (holdingSmaller * 2 <= judged)
    return "ссылки блоков друг на друга не сходятся с размером блока " + std::to_string(blockSize) +
           " байт (в файле блоки другого размера)";
  return "блоки файла меньше " + std::to_string(blockSize) + " байт, указанных в структуре";
}

std::string StructureFileTooLongMessage(const std::string& path) {
  return "Файл структуры \"" + path + "\" длиннее 1 МБ: это не файл структуры.";
}

std::string StructureFileFaultMessage(const std::string& path, const std::string& what) {
  return "ОШИБКА в файле структуры \"" + path + "\", " + what;
}

}  // namespace goodsfix
