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
// hold together, no access) is unreadable, unless only its header is
// damaged: a header that does not hold together in front of data blocks
// that still do (their links name each other, their record byte counts fit
// a block; structure/geometry.h) is damaged, with first the reason
// "header damaged: repair it, with an intact table of the same structure or without one",
// then what is wrong in the header and which blocks were found. A file that
// names another kind of Paradox file (an index) stays unreadable. Reasons
// are items of a list and end with no full stop. Only reads; shares every
// file.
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
