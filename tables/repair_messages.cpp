/*
 * Joins a fixed text, a quoted path or name and the system's words into one string for the user.
 * The open and create messages share a helper that makes the path absolute first, while the copy,
 * delete and write messages quote it exactly as given. These functions only return the text;
 * wrapping it in an Error is left to the callers.
 */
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

std::string NameTooLongMessage(const std::string& name, const platform::NameLimit& limit) {
  using Counts = platform::NameLimit::Counts;
  const std::string count = std::to_string(limit.limit);
  std::string first;
  // The unit decides the wording: a limit of 255 with kNameBytes gives "ОШИБКА! Имя файла длиннее
  // 255 байт", followed by the name. There is no default, so a Counts value without a case here
  // would leave first empty and the message would start with the bare name.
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

}  // namespace goodsfix
