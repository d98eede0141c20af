// The files of a repair: the three it is given, and those it writes.
#pragma once

#include <string>
#include <vector>

namespace goodsfix {

struct RepairFiles {
  std::string damaged, intact, result;  // as given
  // The file the result path names in the end: where the result path is a
  // symbolic link, the file it leads to (the link stays).
  std::string resultFile;
  std::string working;  // "Tmp_" + the result's name, beside the result
  // The result while it is built: "Tmp_New_" + the result file's name,
  // beside the result file; it takes the result's name only when complete.
  std::string staging;
};

RepairFiles NameRepairFiles(const std::string& damaged, const std::string& intact,
                            const std::string& result);

// Step 2 of the repair: throws goodsfix::Error "Задано неуникальное имя
// восстановленного файла!" when any file the repair or the engine may write
// or delete (the result, the working copy and the staged result, each with
// every file of its family and the engine's replacement files) is a file of
// the damaged or the intact table's family (the table, its .MB, .PX, .VAL
// and secondary indexes). Two names are one file when they are the same
// string, when the file system resolves them to one file (relative and
// absolute forms, letter case, hard and symbolic links), or, for files that
// do not exist yet, when they name the same folder and name. An empty name
// is a name like any other. Nothing is opened or created.
void CheckNames(const RepairFiles& files);

// Every name the repair (and the engine, for the staged result) creates:
// the working copy, the staged result, the engine's replacements of it, and
// the result's final names, each with its blob file (counted whether the
// table has blobs or not).
std::vector<std::string> CreatedNames(const RepairFiles& files);

// Throws goodsfix::Error when the system would refuse one of CreatedNames
// as too long, naming the longest such name and the limit: a repair that
// would fail halfway on it never starts. Nothing is opened.
void CheckNameLengths(const RepairFiles& files);

// True when path names a file the repair reads or writes: a file of the
// damaged or the intact table's family, or one the repair or the engine may
// write (the result, the working copy and the staged result, each with its
// family and the engine's replacement files). By name in any letter case,
// whether the file exists or not, and by identity (links, hard links, any
// other name of one file). For a file written beside the repair, as
// pxtool's report.
bool NamesAFileOfTheRepair(const RepairFiles& files, const std::string& path);

}  // namespace goodsfix
