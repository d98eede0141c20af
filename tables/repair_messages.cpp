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

std::string WriteToDiskFailedMessage(const std::string& path, const std::string& systemText) {
  return "ОШИБКА записи файла \"" + path + "\" на диск: " + systemText;
}

}  // namespace goodsfix
