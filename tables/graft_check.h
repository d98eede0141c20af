// Checking a working copy before the result path is touched: does the
// damaged file's body hold together under the grafted header?
//
// The grafted 300 bytes carry the record size, the header size and the
// block size. When the intact table has another structure, the damaged
// blocks do not parse under them and the engine would read garbage as
// records; that is refused here. The rest of the header (field names, field
// numbers, sort order) comes from the damaged file and is only reported on:
// a few damaged bytes there do not hide the records.
#pragma once

#include <cstdint>
#include <string>

#include "tables/engine/byte_source.h"

namespace goodsfix {

struct GraftReport {
  std::uint64_t blocks = 0;        // data blocks in the file, a trailing partial one included
  std::uint64_t blocksParsed = 0;  // blocks whose record count fits the table
  // Of those, the most that hold blocks of one smaller size (blocks of
  // another table, a whole factor smaller, that start where these do).
  std::uint64_t blocksOfASmallerSize = 0;
  bool hasBlobFields = false;      // memo, binary, formatted, OLE or graphic fields
  // The header's tail (tables/format/header.h): the damaged header's rest
  // matches the grafted offsets; else tailProblem says what does not.
  bool tailFits = false;
  std::string tailProblem;
};

// The user's messages of the check.
inline constexpr char kStructureMismatch[] =
    "ОШИБКА! Структура неповрежденной таблицы не совпадает со структурой поврежденной: "
    "записи поврежденного файла не читаются с ее заголовком. Укажите неповрежденную "
    "таблицу той же структуры!";
inline constexpr char kNotATableHeader[] =
    "ОШИБКА! Первые 300 байт неповрежденного файла не являются заголовком таблицы Paradox!";

// Reads the working copy at path and checks it as described above. Throws
// goodsfix::Error with kNotATableHeader when the header fails the engine's
// fixed-part or field-list stage, and with kStructureMismatch when fewer
// than half of the data blocks parse, or more than half hold blocks of a
// smaller size (unless the table is encrypted, when block headers cannot be
// judged). Links are never judged: a file cut short or with blocks swapped
// is read all the same. Throws platform::SystemError when a read
// fails.
GraftReport CheckGraft(const std::string& path);
// The same for the working copy's bytes.
GraftReport CheckGraft(engine::ByteSource& workingCopy);

}  // namespace goodsfix
