// The statements the engine understands, parsed from their text:
//
//   DELETE FROM "<path>"
//   INSERT INTO "<path>" SELECT * FROM "<path>"
//   SELECT * FROM "<path>"
//
// Keywords in any letter case; any white space (blanks, tabs, line breaks)
// between tokens. Tables are named by file paths in double quotes; a path is
// taken as it stands and never spliced into anything else. Anything else is
// refused with the engine's SQL errors: "Invalid use of keyword." ($2A12)
// with the offending token and its line, "Unexpected end of command."
// ($2E9F) when the text stops early, "Invalid table name." ($2737) for an
// empty path.
#pragma once

#include <string>

namespace goodsfix::engine {

struct Statement {
  enum class Kind { kDelete, kInsertSelect, kSelect };
  Kind kind = Kind::kSelect;
  std::string target;  // DELETE, INSERT: the table changed; SELECT: the table read
  std::string source;  // INSERT: the table read
};

// Throws EngineError, or DatabaseError("No SQL statement available") for a
// text with no tokens.
Statement ParseStatement(const std::string& text);

}  // namespace goodsfix::engine
