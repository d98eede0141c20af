// The files beside a table that the write side keeps in step with it:
// the primary index (.PX), the blob file (.MB) and the secondary indexes
// (.Xnn/.Ynn, .XGn/.YGn). Lock files and the .VAL are never touched.
//
// A companion is looked for under the spellings of
// format::CompanionSpellings (tables/format/file_names.h), in that order.
#pragma once

#include <string>
#include <vector>

namespace goodsfix::engine {

struct TableFamily {
  std::string primaryIndex;              // existing .PX, or ""
  std::string blobFile;                  // existing .MB, or ""
  std::vector<std::string> secondaryIndexes;  // existing .Xnn .Ynn .XGn .YGn
};

// Looks for the companions of the table at path.
TableFamily FindFamily(const std::string& path);
// Only the existing .PX of the table at path, or "".
std::string FindPrimaryIndex(const std::string& path);

// The existing blob file (.MB) of the table at path, or "".
std::string FindBlobFile(const std::string& path);

// Every existing file of the table's family, found by its name: the table
// itself, its .MB, .PX, .VAL and secondary indexes, with the extension in
// any letter case and, with replacements, the replacement files a statement
// builds beside the table and beside its .MB and .PX. A table named by its
// short (8.3) name on Windows gets the family of its long name too.
std::vector<std::string> FamilyFiles(const std::string& path, bool withReplacements);

}  // namespace goodsfix::engine
