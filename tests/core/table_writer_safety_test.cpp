// What the write side leaves behind when things go wrong: failed writes at
// every point, a full disk, a stray file of a process that died, and the
// errors for targets that cannot be written. Also the shape of an emptied
// table and blob values copied into a .MB that did not exist.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <map>

#include "platform/faults.h"
#include "tables/engine/engine_error.h"
#include "tables/engine/table_family.h"
#include "tables/format/field_codec.h"
#include "tables/format/file_names.h"
#include "tables/engine/table_writer.h"
#include "tests/core/writer_fixtures.h"
#include "tests/support/step_faults.h"
#include "tests/support/system_errors.h"

namespace goodsfix::testing {
namespace {

namespace fs = std::filesystem;

// Every file of the folder with its bytes.
std::map<std::string, std::string> Snapshot(const TempDir& dir) {
  // Keyed by file name, so comparing two snapshots shows a file that appeared or vanished as well
  // as one whose bytes changed.
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    // Subfolders are left out, so in the "directory" case of BadTargetTest the map starts empty
    // and a file left behind by a refused statement would still stand out.
    if (!entry.is_regular_file()) continue;
    files[entry.path().filename().string()] = ReadFileBytes(entry.path().string());
  }
  return files;
}

// The target is a keyed table with a .PX and memos in a .MB; the source
// (another folder) its twin.
class WriteSafetyTest : public ::testing::Test {
 protected:
  // Both folders get the same fixture under the same file name. Tests can therefore empty target_,
  // fill it again from source_ and expect equal dumps, while a snapshot of dir_ holds just the
  // family being written.
  void SetUp() override {
    target_ = Customers().write(dir_.file("CUSTOMER.DB"));
    source_ = Customers().write(sourceDir_.file("CUSTOMER.DB"));
  }
  TempDir dir_, sourceDir_;
  std::string target_, source_;
};

// Fails the first write, then the second, ... until the statement gets
// through: every failure must leave every file as it was.
template <typename Statement>
int FailEveryWriteInTurn(const TempDir& dir, const std::string& target, int error,
                         std::uint16_t expectedCode, Statement statement) {
  // The loop has no bound of its own; it ends when the statement returns without throwing. A
  // statement that makes five writes throws in rounds 1 to 5, gets through in round 6, and the
  // result is 5. By then it has taken effect, and the callers build on that.
  for (int n = 1;; ++n) {
    const auto before = Snapshot(dir);
    StepFaults injector;
    injector.failOnce(platform::step::kWrite, "", error, n);
    try {
      // Unwinding ends this scope before the handler below runs, so the injected fault is no
      // longer in force while the handler compares the folder.
      platform::ScopedFaultInjector scope(&injector);
      statement();
    } catch (const engine::EngineError& e) {
      EXPECT_EQ(e.code(), expectedCode) << "write " << n;
      // A message can also name the file being written, which changes with n, so only the table's
      // line and the closing system text are compared here. FullDiskSaysSoAndLeavesTheTableAsItWas
      // checks one message in full.
      EXPECT_EQ(e.lines()[1], "Table: " + target);
      EXPECT_EQ(e.lines().back(), platform::SystemErrorText(error)) << "the system's reason";
      EXPECT_EQ(Snapshot(dir), before) << "write " << n << " left the family changed";
      continue;
    }
    // A fault that fired without an exception would mean that the statement swallowed a failed
    // write and reported success.
    EXPECT_FALSE(injector.fired());
    return n - 1;
  }
}

TEST_F(WriteSafetyTest, FailedWriteAnywhereLeavesTheTableAsItWas) {
  // The last round of this call succeeds and leaves the table empty, which is the state the append
  // below starts from.
  const int deleteWrites = FailEveryWriteInTurn(dir_, target_, kIoError, engine::code::kWriteError,
                                                [&] { engine::EmptyTable(target_); });
  EXPECT_GE(deleteWrites, 3);  // .DB, .PX, .MB
  const int insertWrites =
      FailEveryWriteInTurn(dir_, target_, kIoError, engine::code::kWriteError,
                           [&] { engine::AppendAll(target_, source_); });
  EXPECT_GE(insertWrites, 3);
  // Holds because the final round of the append ran without a fault, on a table that all the
  // failed rounds had left empty.
  EXPECT_EQ(DumpLines(target_), DumpLines(source_));
}

TEST_F(WriteSafetyTest, FullDiskSaysSoAndLeavesTheTableAsItWas) {
  // The target starts as a full twin of the source, so it is emptied first to make the append a
  // plain refill.
  engine::EmptyTable(target_);
  FailEveryWriteInTurn(dir_, target_, kDiskFull, engine::code::kNoDiskSpace,
                       [&] { engine::AppendAll(target_, source_); });
  StepFaults injector;
  // Unlike the rounds above, this fault is tied to one file, the second write to the .gfnew file,
  // so the File line of the message is known in advance.
  injector.failOnce(platform::step::kWrite, target_ + ".gfnew", kDiskFull, 2);
  platform::ScopedFaultInjector scope(&injector);
  try {
    engine::AppendAll(target_, source_);
    ADD_FAILURE() << "no error";
  } catch (const engine::EngineError& e) {
    // The whole text is pinned down, with its order and its CRLF separators: the error, the table,
    // the file being written and the system's reason.
    EXPECT_EQ(std::string(e.what()), "Insufficient disk space.\r\nTable: " + target_ +
                                         "\r\nFile: " + target_ + ".gfnew\r\n" +
                                         platform::SystemErrorText(kDiskFull));
  }
}

TEST_F(WriteSafetyTest, ProcessDyingMidwayLeavesAValidTable) {
  // In this style the child starts the test binary anew for the death test instead of just
  // carrying on from a fork, which keeps it clear of locks held by other threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  engine::EmptyTable(target_);
  const auto before = DumpLines(target_);
  // The process is ended at the first, second and fourth write. An append that finished before
  // write n would not exit with code 7, so EXPECT_EXIT would fail and show that the number no
  // longer fits.
  for (int n : {1, 2, 4}) {
    EXPECT_EXIT(
        {
          StepFaults die;
          die.exitAt(platform::step::kWrite, "", 7, n);
          platform::ScopedFaultInjector scope(&die);
          engine::AppendAll(target_, source_);
        },
        ::testing::ExitedWithCode(7), "");
    EXPECT_EQ(DumpLines(target_), before) << "died at write " << n;
  }
  engine::AppendAll(target_, source_);
  EXPECT_EQ(DumpLines(target_), DumpLines(source_));
  EXPECT_FALSE(fs::exists(target_ + ".gfnew"));
}

TEST_F(WriteSafetyTest, StrayFileOfADeadProcessIsReplacedAndRemoved) {
  // The name is the one the engine itself uses for the new file, so the statement meets leftover
  // content exactly where it wants to write.
  WriteFileBytes(target_ + ".gfnew", "half a table");
  engine::EmptyTable(target_);
  EXPECT_FALSE(fs::exists(target_ + ".gfnew"));
  engine::AppendAll(target_, source_);
  EXPECT_EQ(DumpLines(target_), DumpLines(source_));
}

TEST_F(WriteSafetyTest, EmptiedTableLooksEngineMade) {
  // The header to compare with comes from the twin, because the target is about to be emptied.
  engine::TableReader original(source_);
  const auto notes = engine::EmptyTable(target_);
  EXPECT_EQ(fs::file_size(target_), original.header().headerSize);
  const std::string px = ReadFileBytes(dir_.file("CUSTOMER.PX"));
  // An ASSERT, since the lines below index into the string and would read past its end if the file
  // were shorter. The same goes for the size check on the .MB.
  ASSERT_EQ(px.size(), 2048u);
  EXPECT_EQ(px[0x20], 0);  // no index levels
  EXPECT_EQ(px[0x1E], 1);  // root 1
  EXPECT_EQ(px.substr(0x06, 4), std::string(4, '\0'));
  const std::string mb = ReadFileBytes(dir_.file("CUSTOMER.MB"));
  ASSERT_EQ(mb.size(), 4096u);
  // The first 0x38 bytes must match the twin's .MB, which still holds its values; the other 4096 -
  // 56 = 4040 bytes must be zero, so no old memo text stays behind.
  EXPECT_EQ(mb.substr(0, 0x38), ReadFileBytes(sourceDir_.file("CUSTOMER.MB")).substr(0, 0x38));
  EXPECT_EQ(mb.substr(0x38), std::string(4096 - 0x38, '\0'));
  EXPECT_TRUE(DumpLines(target_).empty());
}

// A graphic value as stored: its 8-byte prefix, then the image.
std::string Graphic(const std::string& image) {
  // The length 4 is given because the literal contains zero bytes, at which a plain C string would
  // end. Graphic("img") yields 01 00 00 01, then the size 03 00 00 00, then the three image bytes.
  std::string stored = std::string("\x01\x00\x00\x01", 4) + std::string(4, '\0') + image;
  PutLe32(stored, 4, static_cast<std::uint32_t>(image.size()));
  return stored;
}

// One field of every blob kind: memo, binary, formatted memo, OLE and
// graphic; values in the leader, in suballocated and in single blocks.
TableFixture EveryBlobKind() {
  // For blob fields the size is the leader plus ten bytes: 20 leaves a ten-byte leader, 10 leaves
  // none. So "short" fits in the leader of Memo, while "bin" in Binary has no leader to go to.
  TableFixture t({{0x04, 4, "Id"}, {0x0C, 20, "Memo"}, {0x0D, 10, "Binary"}, {0x0E, 20, "Formatted"},
                  {0x0F, 20, "Ole"}, {0x10, 20, "Picture"}});
  const std::string big(5000, 'b');
  t.addRecords({t.record({1, Blob{"short"}, Blob{}, Blob{"{\\rtf1 short}"}, Blob{}, Blob{}}),
                t.record({2, Blob{"a memo longer than its ten-byte leader"}, Blob{big},
                          Blob{"{\\rtf1 formatted text longer than the leader}"}, Blob{std::string(300, 'o')},
                          Blob{Graphic(std::string(700, 'g'))}}),
                t.record({3, Blob{std::string(2500, 'm')}, Blob{"bin"}, Blob{}, Blob{big},
                          Blob{Graphic(big)}})});
  return t;
}

TEST(BlobCopy, ValuesSurviveIntoABlobFileThatDidNotExist) {
  TempDir dir;
  const std::string source = EveryBlobKind().write(dir.file("source.db"));
  const std::string copy = dir.copy(source, "copy.db");  // the .DB alone
  // Emptying makes the .MB the engine needs to open a table with blob fields.
  const auto notes = engine::EmptyTable(copy);
  // Exactly one note is expected, the one about the new .MB; the ASSERT also guards the access to
  // notes[0].
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("created"), std::string::npos);
  EXPECT_EQ(fs::file_size(format::BlobFilePath(copy)), 4096u);
  const engine::AppendReport report = engine::AppendAll(copy, source);
  EXPECT_EQ(report.salvage.blobsUnreadable, 0u);
  EXPECT_EQ(DumpLines(copy), DumpLines(source));
  // And once more into the .MB now there: values are added behind the old.
  engine::EmptyTable(copy);
  engine::AppendAll(copy, source);
  EXPECT_EQ(DumpLines(copy), DumpLines(source));
}

TEST(BlobCopy, ValuesWithoutTheirBlobFileAreCountedMemosKeepTheirLeader) {
  TempDir dir;
  // A memo with a one-byte leader and a graphic; the .MB is gone.
  TableFixture t({{0x04, 4, "Id"}, {0x0C, 11, "Memo"}, {0x10, 10, "Photo"}});
  t.addRecords({t.record({1, Blob{"a long memo"}, Blob{Graphic("img")}}), t.record({2, Blob{"x"}, Blob{}}),
                t.record({3, Blob{}, Blob{Graphic("image")}}), t.record({4, Blob{"another memo"}, Blob{}})});
  const std::string source = t.write(dir.file("source.db"));
  fs::remove(format::BlobFilePath(source));
  const std::string copy = dir.copy(source, "copy.db");
  // This gives the copy an empty .MB of its own, so the only blob file missing during the append
  // is the source's.
  engine::EmptyTable(copy);
  const engine::AppendReport report = engine::AppendAll(copy, source);
  // A lost blob costs the value, not the record: all four rows must arrive.
  EXPECT_EQ(report.salvage.recordsCopied, 4u);
  const std::vector<Record> before = RawRecords(source);
  const std::vector<Record> after = RawRecords(copy);
  engine::TableReader reader(copy);
  // The copy's header serves for both sets of records, since the .DB was copied whole and its
  // field layout is the same.
  const format::Field& memo = reader.header().fields[1];
  const format::Field& photo = reader.header().fields[2];
  ASSERT_EQ(memo.type, format::FieldType::kMemo);
  ASSERT_EQ(photo.type, format::FieldType::kGraphic);
  std::uint64_t unreadable = 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    const auto m = format::DecodeBlobDescriptor(format::Bytes(after[i].data() + memo.offset, memo.width));
    const auto was = format::DecodeBlobDescriptor(format::Bytes(before[i].data() + memo.offset, memo.width));
    EXPECT_TRUE(std::equal(m.leader.begin(), m.leader.end(), was.leader.begin()));
    // "a long memo" shrinks to its first byte, "x" keeps its length of 1 and an empty memo stays
    // at 0.
    EXPECT_EQ(m.length, std::min<std::uint32_t>(was.length, 1));  // M1: a leader of one byte
    // A memo of at most one byte lies wholly in the leader, so it is not counted as lost.
    unreadable += was.length > 1;
    const auto p = format::DecodeBlobDescriptor(format::Bytes(before[i].data() + photo.offset, photo.width));
    const format::Bytes now(after[i].data() + photo.offset, photo.width);
    if (p.length > 0) {
      // With a size of 10 the graphic has no leader to fall back on, so the whole field must
      // become zero, the form of an empty value.
      EXPECT_TRUE(format::IsAllZero(now));
      ++unreadable;
    }
  }
  // Two long memos and two graphics add up to 4 here.
  EXPECT_EQ(report.salvage.blobsUnreadable, unreadable);
  EXPECT_GT(unreadable, 0u);
}

// The name does double duty: MakeTarget picks the preparation by it, and the test's own name is
// made from it. The text is the first line of the expected message.
struct BadTarget {
  const char* name;
  std::uint16_t code;
  const char* text;
};

class BadTargetTest : public ::testing::TestWithParam<BadTarget> {};

// Makes the bad target of the case in dir; returns its path.
std::string MakeTarget(const TempDir& dir, const std::string& kind) {
  // A kind that matches none of the branches, such as "missing", returns a path at which nothing
  // exists.
  const std::string path = dir.file("T.DB");
  if (kind == "directory") fs::create_directory(path);
  if (kind == "not a table") WriteFileBytes(path, std::string(3000, 'x'));
  // This writes an ordinary table; what makes it read-only is the denied open that the test
  // injects.
  if (kind == "read-only") OrdersShape().write(path);
  if (kind == "write-protected") OrdersShape().image().setByte(0x38, 1).write(path);
  if (kind == "password-protected") OrdersShape().image().setLe32(0x5C, 0x0A25E09A).write(path);
  return path;
}

TEST_P(BadTargetTest, BothStatementsRefuseAndChangeNothing) {
  const BadTarget& c = GetParam();
  TempDir dir, sourceDir;
  const std::string source = OrdersShape().write(sourceDir.file("ORDERS.DB"));
  const std::string target = MakeTarget(dir, c.name);
  StepFaults deny;
  // Set after the fixture is written, and it has to hold for both statements, as they share this
  // injector.
  if (std::string(c.name) == "read-only") deny.fail(platform::step::kOpen, target, kAccessDenied);
  platform::ScopedFaultInjector scope(&deny);
  const auto before = Snapshot(dir);
  const std::function<void()> statements[] = {
      [&] { engine::EmptyTable(target); },
      [&] { engine::AppendAll(target, source); }};
  for (const auto& statement : statements) {
    try {
      statement();
      ADD_FAILURE() << "accepted";
    } catch (const engine::EngineError& e) {
      EXPECT_EQ(e.code(), c.code);
      // The comparison is exact, so a refusal must not carry a File line or a system text.
      EXPECT_EQ(std::string(e.what()), std::string(c.text) + "\r\nTable: " + target);
    }
    EXPECT_EQ(Snapshot(dir), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Targets, BadTargetTest,
    ::testing::Values(BadTarget{"missing", engine::code::kNoSuchTable, "Table does not exist."},
                      BadTarget{"directory", engine::code::kNoSuchTable, "Table does not exist."},
                      BadTarget{"not a table", engine::code::kHeaderCorrupt, "Corrupt table/index header."},
                      BadTarget{"read-only", engine::code::kTableReadOnly, "Table is read only."},
                      BadTarget{"write-protected", engine::code::kTableReadOnly, "Table is read only."},
                      BadTarget{"password-protected", engine::code::kNotSufficientTableRights,
                                "Insufficient table rights for operation. Password required."}),
    [](const ::testing::TestParamInfo<BadTarget>& param) {
      std::string name = param.param.name;
      for (char& ch : name) {
        // GoogleTest allows no spaces or hyphens in a test name, so "not a table" becomes
        // "not_a_table". The cast matters because isalnum is undefined for negative char values.
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

}  // namespace
}  // namespace goodsfix::testing
