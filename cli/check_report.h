// How `pxtool check` presents its verdicts: one line per table, or one JSON
// document. Both are written as each table is done.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>

#include "tables/check.h"

namespace goodsfix::cli {

class CheckReport {
 public:
  virtual ~CheckReport() = default;
  void add(const TableVerdict& check);
  void finish();
  // 0 when every table is ok, else 1.
  int exitStatus() const;
  std::uint64_t tables() const { return ok_ + damaged_ + unreadable_; }

  static std::unique_ptr<CheckReport> Text(std::ostream& out);
  static std::unique_ptr<CheckReport> Json(std::ostream& out);

 protected:
  virtual void write(const TableVerdict& check) = 0;
  virtual void writeEnd() = 0;
  std::uint64_t ok_ = 0, damaged_ = 0, unreadable_ = 0;
};

}  // namespace goodsfix::cli
