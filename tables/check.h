// The check behind `pxtool check`: the verdict on one table.
//
// The table is read once, as every command reads it; the verdict presents
// what that read met: header counters that disagree with the blocks, a
// broken or looping chain, blocks outside the chain holding records, and
// the reader's salvage report (blocks and records rejected or kept with
// doubt, each reason with its first case; scan_findings.h); then a .PX that
// does not match the table (index_match.h) and blob values the .MB cannot
// give.
// A table the engine refuses to open (encrypted, a header that does not
// hold together, no access) is unreadable. Only reads; shares every file.
#pragma once

#include <string>
#include <vector>

namespace goodsfix {

struct TableVerdict {
  enum class Status { kOk, kDamaged, kUnreadable };
  std::string path;
  Status status = Status::kOk;
  std::vector<std::string> reasons;  // empty when ok
};

TableVerdict CheckTable(const std::string& path);

// "ok", "damaged", "unreadable".
const char* StatusName(TableVerdict::Status status);

}  // namespace goodsfix
