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

}  // namespace

EngineError OpenForWriteError(const platform::SystemError& error, const std::string& table) {
  std::uint16_t code = code::kFileNoAccess;
  if (Is(error, std::errc::no_such_file_or_directory)) {
    code = code::kNoSuchTable;
  } else if (Is(error, std::errc::permission_denied) ||
             Is(error, std::errc::operation_not_permitted) ||
             Is(error, std::errc::read_only_file_system)) {
    code = code::kTableReadOnly;
  } else if (Is(error, std::errc::resource_unavailable_try_again) ||
             Is(error, std::errc::device_or_resource_busy)) {
    code = code::kFileLocked;
  }
  return EngineError(code, {TableContext(table)});
}

EngineError WriteError(const platform::SystemError& error, const std::string& table) {
  if (error.diskFull()) return EngineError(code::kNoDiskSpace, {TableContext(table)});
  if (Is(error, std::errc::permission_denied) || Is(error, std::errc::read_only_file_system)) {
    return EngineError(code::kReadOnlyDirectory, {TableContext(table)});
  }
  return EngineError(code::kWriteError, {TableContext(table)});
}

}  // namespace goodsfix::engine
