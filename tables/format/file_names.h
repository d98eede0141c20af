// The names of a table's files, apart from whether they exist.
//
// A path is its folder part followed by its name part, split at the
// system's folder separators (platform/paths.h).
//
// The extension is the name part's last dot and what follows it; a name
// part without a dot has none. A table's family is the table and the files
// beside it with its folder and base name and a companion extension: the
// primary index (.PX), the blob file (.MB), the secondary indexes (.Xnn and
// .Ynn for nn = 00..FF, .XGn and .YGn for n = 0..F) and the validity file
// (.VAL). A companion is spelled in the letter case of the table's own
// extension: any lower-case letter there gives a lower-case companion
// extension (".db" and ".Db" give ".mb"), else an upper-case one.
#pragma once

#include <string>
#include <vector>

namespace goodsfix::format {

inline constexpr char kPrimaryIndexExtension[] = ".PX";
inline constexpr char kBlobExtension[] = ".MB";
inline constexpr char kValidityExtension[] = ".VAL";
// What the engine appends to a file's name for the replacement it builds
// beside it (engine/replacement_file.h).
inline constexpr char kReplacementSuffix[] = ".gfnew";

// path without its extension (the folder part kept).
std::string BasePath(const std::string& path);

// The companion with extension ext (given in upper case, as ".PX") of the
// table at path, in the letter case of the table's extension. A table
// without an extension gets the upper-case companion.
std::string CompanionPath(const std::string& table, const std::string& ext);
// The blob file the engine writes for the table: CompanionPath(table, ".MB").
std::string BlobFilePath(const std::string& table);
// The spellings under which the engine looks for an existing companion, in
// the order it tries them: the table's letter case, then the other one; for
// the blob file also ".Mb" and ".mB".
std::vector<std::string> CompanionSpellings(const std::string& table, const std::string& ext);
// The secondary index extensions in upper case: .X00...XFF, .XG0...XGF,
// then the same for Y.
std::vector<std::string> SecondaryIndexExtensions();
// Every companion extension in upper case: .PX, .MB, the secondary indexes,
// .VAL.
std::vector<std::string> CompanionExtensions();

// The replacement the engine builds beside path before renaming it into
// place: path + ".gfnew".
std::string ReplacementPath(const std::string& path);

// Every path a statement on the table, or a repair writing it, may create,
// replace or delete, whether it exists or not: the table, every spelling of
// every companion (CompanionSpellings), and each of these with the
// replacement suffix. The .VAL is listed although the engine never writes
// it: a name check that keeps the family apart keeps it apart too.
std::vector<std::string> FamilyPaths(const std::string& table);

// True when the two table paths have the same family: the same folder part
// and base name, compared without regard to ASCII letter case (as a file
// system that ignores case does; where case matters this errs towards
// "same"). The paths are compared as written: make them absolute first to
// catch "./a.db" against "a.db".
bool SameFamily(const std::string& a, const std::string& b);

}  // namespace goodsfix::format
