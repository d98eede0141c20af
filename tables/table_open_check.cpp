// The open check: does the table engine open the table at a path?
//
//   1. No file at the path (a directory does not count): "file does not
//      exist", raised as it is.
//   2. A double quote in the path: refused before any statement is built,
//      since the statement names the table between double quotes.
//   3. SELECT * FROM "<path>" opened through a query of its own, released on
//      every path.
//   4. Any failure of 3 comes back behind the fixed "cannot open" prefix;
//      a table another program holds is not called damaged, and the user
//      is told to close that program.
#include "tables/table_open_check.h"

#include <exception>

#include "platform/files.h"
#include "platform/interrupt.h"
#include "tables/engine/engine_error.h"
#include "tables/engine/query.h"
#include "tables/error.h"
#include "tables/held_file.h"
#include "tables/path_quote.h"

namespace goodsfix {

namespace {

const char kNoSuchFile[] = "ОШИБКА! Файл не существует: ";
const char kCannotOpen[] = "ОШИБКА! Не удалось открыть GOODS.DB! Таблица повреждена!\r\n\r\n";
const char kHeld[] = "ОШИБКА! Не удалось открыть GOODS.DB! Таблица занята другой программой!\r\n\r\n";
const char kOpensFine[] = "Таблица открывается нормально!";

void OpenTable(const std::string& path) {
  engine::Query query;
  query.setSql("SELECT * FROM \"" + path + "\"");
  query.open();
}

}  // namespace

std::string TestTable(const std::string& path) {
  if (!platform::FileExists(path)) throw Error(kNoSuchFile + path);
  RefuseQuoteInPath(path);
  try {
    OpenTable(path);
  } catch (const platform::Interrupted&) {
    throw;
  } catch (const engine::EngineError& e) {
    if (e.code() == engine::code::kFileLocked)
      throw Error(kHeld + std::string(e.what()) + "\r\n" + HeldFileAdvice());
    throw Error(kCannotOpen + std::string(e.what()));
  } catch (const std::exception& e) {
    throw Error(kCannotOpen + std::string(e.what()));
  }
  return kOpensFine;
}

}  // namespace goodsfix
