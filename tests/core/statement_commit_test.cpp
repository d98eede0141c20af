// A statement's files go in place so that the family is valid at every
// moment (a process killed between two renames leaves a table whose every
// record reads, blobs included), and once the new table is in place the
// statement has happened: what follows (removing out-of-date indexes,
// flushing the folder) cannot fail it, so running it again never adds the
// records twice.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/faults.h"
#include "platform/paths.h"
#include "tables/engine/table_writer.h"
#include "tables/format/field_type.h"
#include "tables/format/file_names.h"
#include "tests/core/writer_fixtures.h"
#include "tests/support/step_faults.h"
#include "tests/support/system_errors.h"
#include "tests/support/table_fixture.h"

namespace goodsfix::testing {
namespace {

namespace fs = std::filesystem;


bool Mentions(const std::vector<std::string>& notes, const std::string& text) {
  for (const std::string& note : notes) {
    if (note.find(text) != std::string::npos) return true;
  }
  return false;
}

// A failure after the new table is in place: the statement reports success
// and says what it could not do.
TEST(StatementCommitTest, FailureAfterTheTableIsInPlaceIsANoteNotAnError) {
  struct Case {
    const char* what;
    const char* companion;  // a file made beside the table, "" for none
    std::string_view step;
    std::function<std::string(const std::string&)> path;  // of the failing step, from the table
    const char* note;
  } cases[] = {
      {"the folder cannot be flushed", "", platform::step::kSync,
       [](const std::string& t) { return platform::FolderPart(t); }, "folder not flushed"},
      {"a secondary index cannot be removed", "t.x02", platform::step::kDelete,
       [](const std::string& t) { return t.substr(0, t.size() - 3) + ".x02"; }, "t.x02"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string table = dir.file("t.db"), source = dir.file("s.db");
    WriteFileBytes(table, PatternTable().bytes());
    WriteFileBytes(source, PatternTable().bytes());
    if (*c.companion) WriteFileBytes(dir.file(c.companion), "index");
    auto expected = DumpLines(table);
    for (const std::string& line : DumpLines(source)) expected.push_back(line);
    StepFaults faults;
    faults.fail(c.step, c.path(table), kIoError);
    platform::ScopedFaultInjector scope(&faults);
    engine::AppendReport report;
    ASSERT_NO_THROW(report = engine::AppendAll(table, source)) << c.what;
    EXPECT_TRUE(faults.fired()) << c.what;
    EXPECT_TRUE(Mentions(report.notes, c.note)) << c.what;
    EXPECT_EQ(DumpLines(table), expected) << c.what;
    std::vector<std::string> notes;
    ASSERT_NO_THROW(notes = engine::EmptyTable(table)) << c.what;
    EXPECT_TRUE(Mentions(notes, c.note)) << c.what;
    EXPECT_TRUE(DumpLines(table).empty()) << c.what;
  }
}

#ifndef _WIN32
// On POSIX a backslash is a character of a name like any other: the folder
// of "x\y.db" is the one it is in.
TEST(StatementCommitTest, BackslashInATablesName) {
  TempDir dir;
  const std::string table = dir.file("x\\y.db");
  WriteFileBytes(table, PatternTable().bytes());
  const auto rows = DumpLines(table);
  auto twice = rows;
  twice.insert(twice.end(), rows.begin(), rows.end());
  ASSERT_NO_THROW(engine::AppendAll(table, table));
  EXPECT_EQ(DumpLines(table), twice);
  ASSERT_NO_THROW(engine::EmptyTable(table));
  EXPECT_TRUE(DumpLines(table).empty());
}
#endif

// Blob values the table's records point to that cannot be read.
std::uint64_t UnreadableBlobs(const std::string& table) {
  engine::TableReader reader(table);
  std::uint64_t unreadable = 0;
  engine::RecordView view;
  while (reader.next(&view)) {
    for (std::size_t i = 0; i < reader.header().fields.size(); ++i) {
      if (!format::IsBlobType(reader.header().fields[i].type)) continue;
      unreadable += reader.readBlob(view.bytes, i).status == engine::BlobValue::Status::kUnreadable;
    }
  }
  return unreadable;
}

// DELETE killed before each rename: the table has its old records with
// every blob value, or none; the next run clears what the killed one left.
TEST(StatementCommitTest, DeleteKilledBetweenItsRenamesLeavesAValidFamily) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* replaced : {"CUSTOMER.DB", "CUSTOMER.MB", "CUSTOMER.PX"}) {
    TempDir dir;
    const std::string table = Customers().write(dir.file("CUSTOMER.DB"));
    const auto before = DumpLines(table);
    ASSERT_EQ(before.size(), 4u);
    ASSERT_EQ(UnreadableBlobs(table), 0u);
    EXPECT_EXIT(
        {
          StepFaults die;
          die.exitAt(platform::step::kRename, dir.file(replaced) + ".gfnew", 7);
          platform::ScopedFaultInjector scope(&die);
          engine::EmptyTable(table);
        },
        ::testing::ExitedWithCode(7), "")
        << replaced;
    const auto now = DumpLines(table);
    EXPECT_TRUE(now == before || now.empty()) << "killed before renaming " << replaced;
    EXPECT_EQ(UnreadableBlobs(table), 0u) << "killed before renaming " << replaced;
    engine::EmptyTable(table);
    EXPECT_TRUE(DumpLines(table).empty());
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      EXPECT_NE(entry.path().extension(), ".gfnew") << entry.path();
    }
  }
}

}  // namespace
}  // namespace goodsfix::testing
