// The query object: statements through the engine's one session.
#include "tables/engine/query.h"

#include <utility>

#include "platform/faults.h"
#include "platform/files.h"
#include "tables/engine/engine_error.h"
#include "tables/engine/session.h"
#include "tables/engine/statement.h"
#include "tables/engine/table_reader.h"
#include "tables/engine/table_writer.h"

namespace goodsfix::engine {

// An open result: the table being read and the record the cursor stands on.
struct Query::Cursor {
  explicit Cursor(const std::string& path) : reader(path) { hasRecord = reader.next(&record); }
  TableReader reader;
  RecordView record;
  bool hasRecord = false;
};

namespace {

// Marks the statement's step; a failure injected there is the engine's
// failure to reach the table.
void MarkStep(const Statement& statement) {
  const std::string_view name = statement.kind == Statement::Kind::kDelete   ? step::kDelete
                                : statement.kind == Statement::Kind::kInsertSelect ? step::kInsert
                                                                             : step::kSelect;
  try {
    platform::Checkpoint(name, statement.target);
  } catch (const platform::SystemError& e) {
    throw EngineError(code::kFileNoAccess, {TableContext(statement.target), e.systemText()});
  }
}

// Runs a statement that changes a table.
AppendReport RunAction(const Statement& statement, const AppendOptions& options) {
  if (statement.kind == Statement::Kind::kDelete) {
    EmptyTable(statement.target);
    return {};
  }
  return AppendAll(statement.target, statement.source, options);
}

}  // namespace

Query::Query() = default;
Query::~Query() = default;

void Query::setSql(const std::string& text) {
  close();
  sql_ = text;
}

void Query::runAction(const Statement& statement) {
  salvage_ = SalvageReport();
  AppendOptions options;
  options.setAsideDuplicateKeys = setAsideDuplicateKeys_;
  salvage_ = RunAction(statement, options).salvage;
}

void Query::execSql() {
  close();
  EnsureEngineStarted();
  const Statement statement = ParseStatement(sql_);
  MarkStep(statement);
  if (statement.kind == Statement::Kind::kSelect) {
    // Runs the query: the table opens and its first record is read; the
    // result is freed at once.
    Cursor run(statement.target);
    return;
  }
  runAction(statement);
}

void Query::open() {
  close();
  EnsureEngineStarted();
  const Statement statement = ParseStatement(sql_);
  MarkStep(statement);
  if (statement.kind != Statement::Kind::kSelect) {
    // As the original did: the statement runs, then there is no result.
    runAction(statement);
    throw NoResultSetError();
  }
  cursor_ = std::make_unique<Cursor>(statement.target);
}

void Query::close() { cursor_.reset(); }

bool Query::active() const { return cursor_ != nullptr; }

}  // namespace goodsfix::engine
