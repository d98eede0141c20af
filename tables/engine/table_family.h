// The files beside a table that the write side keeps in step with it:
// the primary index (.PX), the blob file (.MB) and the secondary indexes
// (.Xnn/.Ynn, .XGn/.YGn). Lock files and the .VAL are never touched.
//
// A companion has the table's folder and base name and its own extension,
// looked for in the letter case of the table's extension first, then in the
// other case (a file system that ignores case finds either).
#pragma once

#include <string>
#include <vector>

namespace goodsfix::engine {

struct TableFamily {
  std::string table;                     // the .DB as named by the caller
  std::string primaryIndex;              // existing .PX, or ""
  std::string blobFile;                  // existing .MB, or ""
  std::vector<std::string> secondaryIndexes;  // existing .Xnn .Ynn .XGn .YGn
};

// Looks for the companions of the table at path.
TableFamily FindFamily(const std::string& path);
// Only the existing .PX of the table at path, or "".
std::string FindPrimaryIndex(const std::string& path);

// The path a companion with extension ext (".PX", ".MB") would have, in the
// letter case of the table's own extension.
std::string CompanionPath(const std::string& path, const std::string& ext);

// A temporary file beside path, for building a replacement of it.
std::string ReplacementPath(const std::string& path);

}  // namespace goodsfix::engine
