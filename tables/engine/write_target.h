// The table a statement writes to, checked before anything is written.
#pragma once

#include <string>

#include "tables/engine/table_family.h"
#include "tables/format/header.h"

namespace goodsfix::engine {

struct WriteTarget {
  std::string path;
  format::TableHeader header;  // raw holds the headerSize bytes of the file
  TableFamily family;
};

// Checks that path names a table this engine may write: a file (not a
// folder) that exists, can be opened for writing without sharing, holds a
// sound, unencrypted, not write-protected header. Throws EngineError with
// the table as context:
//   no file at path, or a folder   $2728 Table does not exist.
//   read-only file or medium       $2A0B Table is read only.
//   held open by someone else      $2805 File is locked.
//   not a table / damaged header   $2301 Corrupt table/index header.
//   password-protected table       $2902 Insufficient table rights ...
// Nothing is changed.
WriteTarget OpenWriteTarget(const std::string& path);

}  // namespace goodsfix::engine
