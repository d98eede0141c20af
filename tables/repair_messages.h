// The repair's own messages to the user, and the working copy's: each text
// is built here and nowhere else. Texts are bytes in the system's code page
// (Russian ones in 1251 on Windows); a path is joined in as given, a system
// text as the system gave it.
#pragma once

#include <string>

namespace goodsfix::platform {
struct NameLimit;
}  // namespace goodsfix::platform

namespace goodsfix {

// The damaged or the intact table (or a companion) could not be read while
// the working copy was assembled, or the working copy could not be read back.
inline constexpr char kStreamReadError[] = "Stream read error";
// The working copy (or its blob file) could not be written.
inline constexpr char kStreamWriteError[] = "Stream write error";

// A source that cannot be opened for the working copy, or a working file
// that cannot be created: `Cannot open file "P". T`, `Cannot create file
// "P". T`, P the absolute form of path (an empty path stays empty rather
// than naming the current folder, which nobody asked to open).
std::string CannotOpenFileMessage(const std::string& path, const std::string& systemText);
std::string CannotCreateFileMessage(const std::string& path, const std::string& systemText);

// The intact table that cannot be opened because it is the damaged file
// itself, under the same name or another: the open failure's message, then
// on a line of its own that they are one file.
std::string SourcesAreOneFileMessage(const std::string& openFailure);

// The intact table (or its blob file) cannot be read, or the result cannot
// be written, while the result is made: `ОШИБКА копирования файла "P": T`.
std::string CopyFailedMessage(const std::string& path, const std::string& systemText);
// An old file at the result path that cannot be deleted.
std::string DeleteOldFileFailedMessage(const std::string& path, const std::string& systemText);
// The finished result that cannot be flushed or given its name.
std::string WriteToDiskFailedMessage(const std::string& path, const std::string& systemText);

// A file the repair would create (name, its absolute path) whose name goes
// beyond what the system takes: which limit, the name, and on a line of its
// own what to do.
std::string NameTooLongMessage(const std::string& name, const platform::NameLimit& limit);

// In front of the engine's message when a statement of the repair fails.
inline constexpr char kDeleteStatementFailed[] = "ОШИБКА SQL: DELETE FROM: ";
inline constexpr char kInsertStatementFailed[] = "ОШИБКА SQL: INSERT INTO: ";
inline constexpr char kSelectStatementFailed[] = "ОШИБКА SQL: SELECT * FROM: ";

// A result, working or staged file that would be a file of a source's family.
inline constexpr char kResultNameNotUnique[] = "Задано неуникальное имя восстановленного файла!";

// The working copy's body does not read under the intact table's header.
inline constexpr char kStructureMismatch[] =
    "ОШИБКА! Структура неповрежденной таблицы не совпадает со структурой поврежденной: "
    "записи поврежденного файла не читаются с ее заголовком. Укажите неповрежденную "
    "таблицу той же структуры!";
// No block of the working copy's body reads under the intact table's header.
inline constexpr char kNoBlockReadable[] =
    "ОШИБКА! В поврежденном файле нет ни одного блока записей, который читается с заголовком "
    "неповрежденной таблицы: восстанавливать нечего.";
// The intact table's first 300 bytes are no table header.
inline constexpr char kNotATableHeader[] =
    "ОШИБКА! Первые 300 байт неповрежденного файла не являются заголовком таблицы Paradox!";

}  // namespace goodsfix
