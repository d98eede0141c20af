#include "tables/engine/write_errors.h"

#include <system_error>

namespace goodsfix::engine {

namespace {

// The system's codes compared through the portable conditions, so the same
// test holds for errno values and for Windows error codes.
bool Is(const platform::SystemError& error, std::errc condition) {
  return std::system_category().default_error_condition(error.code()) ==
         std::make_error_condition(condition);
}

// The engine's code, the table, the file that failed when it is not the
// table itself, and the system's reason.
EngineError WithReason(std::uint16_t code, const platform::SystemError& error,
                       const std::string& table) {
  std::vector<std::string> lines = {TableContext(table)};
  if (!error.path().empty() && error.path() != table) lines.push_back(FileContext(error.path()));
  lines.push_back(error.systemText());
  return EngineError(code, lines);
}

}  // namespace

EngineError OpenForWriteError(const platform::SystemError& error, const std::string& table) {
  if (Is(error, std::errc::no_such_file_or_directory)) {
    return EngineError(code::kNoSuchTable, {TableContext(table)});
  }
  if (Is(error, std::errc::permission_denied) || Is(error, std::errc::operation_not_permitted) ||
      Is(error, std::errc::read_only_file_system)) {
    return EngineError(code::kTableReadOnly, {TableContext(table)});
  }
  if (error.heldByAnother()) return EngineError(code::kFileLocked, {TableContext(table)});
  return WithReason(code::kFileNoAccess, error, table);
}

EngineError WriteError(const platform::SystemError& error, const std::string& table) {
  std::uint16_t code = code::kWriteError;
  if (error.diskFull()) {
    code = code::kNoDiskSpace;
  } else if (error.heldByAnother()) {
    code = code::kFileLocked;
  } else if (Is(error, std::errc::permission_denied) ||
             Is(error, std::errc::read_only_file_system)) {
    code = code::kReadOnlyDirectory;
  }
  return WithReason(code, error, table);
}

}  // namespace goodsfix::engine
