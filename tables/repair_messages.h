// The repair's own messages to the user, and the working copy's: each text
// is built here and nowhere else. Texts are bytes in the system's code page
// (Russian ones in 1251 on Windows); a path is joined in as given, a system
// text as the system gave it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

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
// The staged result that cannot be created empty from a written header (a
// repair without an intact table): `ОШИБКА создания файла "P": T`.
std::string CreateFailedMessage(const std::string& path, const std::string& systemText);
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
// The working copy's body does not read under a header written for a
// structure (given in a structure file or inferred), nor does any block.
inline constexpr char kRebuiltStructureMismatch[] =
    "ОШИБКА! Структура не подходит к поврежденной таблице: большая часть ее блоков не читается "
    "с заголовком, записанным по этой структуре.";
// No block of the working copy's body reads under the intact table's header.
inline constexpr char kNoBlockReadable[] =
    "ОШИБКА! В поврежденном файле нет ни одного блока записей, который читается с заголовком "
    "неповрежденной таблицы: восстанавливать нечего.";
// The intact table's first 300 bytes are no table header.
inline constexpr char kNotATableHeader[] =
    "ОШИБКА! Первые 300 байт неповрежденного файла не являются заголовком таблицы Paradox!";

// The repair without an intact table (rebuilt_header.h) refuses:
// a damaged table that is encrypted and whose blocks do not read without
// its password;
inline constexpr char kDamagedEncrypted[] =
    "ОШИБКА! Поврежденная таблица зашифрована (защищена паролем): без пароля ее записи не прочитать.";
// a damaged table whose header is gone and whose .MB shows it encrypted:
// its blocks are read with what its header held;
inline constexpr char kEncryptedWithoutHeader[] =
    "ОШИБКА! Поврежденная таблица зашифрована (защищена паролем): это видно по ее файлу .MB. "
    "Заголовок таблицы поврежден, а зашифрованную таблицу без ее заголовка восстановить нельзя.";
// a file with no data block after the header;
inline constexpr char kNoDataBlocks[] =
    "ОШИБКА! В поврежденном файле нет ни одного блока данных: восстанавливать нечего.";
// blocks that fit the structure yet hold no record;
inline constexpr char kNoRecords[] =
    "ОШИБКА! В поврежденной таблице нет ни одной записи: восстанавливать нечего.";
// a structure the damaged file does not settle: what stays undetermined,
// one item a line, in the inference's words;
std::string StructureUndeterminedMessage(const std::vector<std::string>& undetermined);
// an inferred structure that no table can have (fault: the structure
// check's words);
std::string InferredStructureImpossibleMessage(const std::string& fault);
// a structure that does not fit the damaged file, given in structureFile
// (empty: the inferred one), and why (reason: the structure check's words
// or one of BlocksDoNotFitReason's);
std::string StructureDoesNotFitMessage(const std::string& structureFile, const std::string& reason);
// why a sample of judged blocks does not fit a structure of recordSize and
// blockSize bytes: parsed of them have a record count that fits,
// holdingSmaller hold blocks of a smaller size.
std::string BlocksDoNotFitReason(std::uint64_t judged, std::uint64_t parsed, std::uint64_t holdingSmaller,
                                 std::size_t recordSize, std::size_t blockSize);
// a structure file longer than any structure file is;
std::string StructureFileTooLongMessage(const std::string& path);
// a structure file with a fault (what: the parser's words, naming the line).
std::string StructureFileFaultMessage(const std::string& path, const std::string& what);

}  // namespace goodsfix
