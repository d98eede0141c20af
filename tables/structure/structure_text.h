// A table's structure as text a technician reads and edits: what
// `pxtool info --structure` prints and `pxtool repair --structure` reads.
//
//   # comment lines start with '#'; blank lines are ignored
//   version 12                  3 (3.0), 4 (3.5), 5..9 (4.x), 10, 11 (5.x), 12 (7.x)
//   block size 2048             bytes: 1024 to 4096 up to 4.x, to 32768 from 5.x
//   sort order 0x4C "DBWINUS0"  the language driver's number, and from
//                               version 5 its name
//   code page 1252              from version 5
//   table name "Goods.db"       optional
//   field "Code" + key          one line a field, in record order:
//   field "Name" A40            its name, type and size, and "key" for
//                               the fields of the primary key (the first ones)
//
// Types as Paradox writes them: A<n> alpha of n characters (1..255), N
// number, $ money, D date, S short, I long, + autoincrement, L logical,
// T time, @ timestamp, #<d> BCD with d decimals (0..32), Y<n> bytes
// (1..255), and the blob types M<n> memo, B<n> binary, F<n> formatted memo,
// O<n> OLE, G<n> graphic, where n is the part of the value kept in the
// record itself (1..240 for a memo, 0..240 for the others).
//
// Names and the table name are in double quotes, as bytes of the table's
// code page; a quote, a backslash and a control byte are written as a
// backslash followed by the quote, by the backslash, or by xNN (the byte in
// hex). Words and type letters may be in either letter case.
#pragma once

#include <string>

#include "tables/format/structure.h"

namespace goodsfix::structure {

// The structure's text, ending in a newline.
std::string StructureText(const format::TableStructure& structure);

// Parses a structure's text. Throws goodsfix::Error naming the line and
// what is wrong with it in words for the user ("строка 7: ..."), also for a
// structure no table can have (format::FindStructureFault), then naming the
// line of the field concerned where there is one.
format::TableStructure ParseStructureText(const std::string& text);

}  // namespace goodsfix::structure
