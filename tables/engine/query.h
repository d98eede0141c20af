// The query object through which the table operations talk to the engine.
//
// A query uses the engine's one session and its temporary database, both
// started lazily by the first statement and kept until ShutdownEngine() at
// program exit. Tables are named in the statement text by their file paths
// in double quotes. Three statement shapes are understood:
//   DELETE FROM "<path>"
//   INSERT INTO "<path>" SELECT * FROM "<path>"
//   SELECT * FROM "<path>"
// Keywords in any letter case, any white space between tokens. Anything else
// is refused with the engine's SQL errors.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tables/engine/salvage_report.h"

namespace goodsfix::engine {

struct Statement;

// The statements' own steps for the fault seam (platform/faults.h), marked
// on the statement's target once it is parsed, before it touches a file.
namespace step {
inline constexpr std::string_view kDelete = "DELETE FROM";
inline constexpr std::string_view kInsert = "INSERT INTO";
inline constexpr std::string_view kSelect = "SELECT * FROM";
}  // namespace step

class Query {
 public:
  Query();
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  // Sets the statement text as a whole; closes and discards the previous one.
  void setSql(const std::string& text);
  const std::string& sql() const { return sql_; }

  // Prepares and runs a statement that yields no result set, then frees it.
  void execSql();
  // Prepares and runs a SELECT, opens its read-only result and reads its
  // first record, if any. A statement that yields no result set has already
  // run when this throws NoResultSetError ("Error creating cursor handle").
  void open();
  // Closes the result, if open.
  void close();
  bool active() const;

  // What the last INSERT ... SELECT did (salvage_report.h): what it left
  // out of the source, kept with doubt or set aside, and why; the records
  // it appended; the blob values it could not read from the source's .MB
  // (written blank, a memo keeping the text of its leader). Empty after
  // any other statement.
  const SalvageReport& salvageReport() const { return salvage_; }

  // For a repair's INSERT ... SELECT: records of the source repeating the
  // key of an earlier source record are set aside and counted, not a key
  // violation (a key the target already holds still is). Off by default.
  void setSetAsideDuplicateKeys(bool on) { setAsideDuplicateKeys_ = on; }

 private:
  struct Cursor;
  void runAction(const Statement& statement);
  std::string sql_;
  SalvageReport salvage_;
  bool setAsideDuplicateKeys_ = false;
  std::unique_ptr<Cursor> cursor_;
};

// Closes the session and its temporary database and shuts the engine down.
// The next statement starts it again.
void ShutdownEngine() noexcept;
// True while the engine is started.
bool EngineStarted();

}  // namespace goodsfix::engine
