// The table a statement writes to, checked before anything is written.
#pragma once

#include <string>

#include "platform/files.h"
#include "tables/engine/table_family.h"
#include "tables/format/header.h"

namespace goodsfix::engine {

struct WriteTarget {
  std::string path;            // as the statement names it
  format::TableHeader header;  // raw holds the headerSize bytes of the file
  TableFamily family;
  // The table locked against every other writer for the whole statement;
  // not open when this run's session holds the table already
  // (heldBySession), which then holds each file that replaces one of the
  // table's files.
  platform::File hold;
  bool heldBySession = false;
};

// Checks that path names a table this engine may write, and locks it: a
// regular file that exists, can be opened for writing and locked, holds a
// sound, unencrypted, not write-protected header. A path that is a symbolic
// link names the table it leads to. Throws EngineError with the table as
// context:
//   no file at path, or a folder   $2728 Table does not exist.
//   read-only file or medium       $2A0B Table is read only.
//   held open by someone else      $2805 File is locked.
//   a device, pipe or socket       $2405 Cannot access file. + the reason
//   not a table / damaged header   $2301 Corrupt table/index header.
//   password-protected table       $2902 Insufficient table rights ...
// Nothing is changed.
WriteTarget OpenWriteTarget(const std::string& path);

}  // namespace goodsfix::engine
