// A statement that cannot write says why: the engine's text, the table, the
// file that failed and the system's own reason.
#include <gtest/gtest.h>

#include <functional>

#include "platform/faults.h"
#include "platform/files.h"
#include "tables/engine/engine_error.h"
#include "tables/engine/table_writer.h"
#include "tests/support/samples.h"
#include "tests/support/step_faults.h"
#include "tests/support/system_errors.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_dir.h"

namespace goodsfix::testing {
namespace {

// Each case makes one step on the replacement file fail and expects the first line of the message
// to follow from it: a full disk and a refused rename have texts of their own, while a failed
// create and a plain write error share "Write failure."
TEST(WriteErrorReasonTest, EngineTextTableFileAndTheSystemsReason) {
  struct Case {
    const char* what;
    // The path is passed in because it lies in a temporary folder that exists only once the loop
    // runs.
    std::function<void(StepFaults&, const std::string&)> arrange;  // given the replacement's path
    int reason;
    const char* text;
  } cases[] = {
      {"the folder is gone",
       [](StepFaults& f, const std::string& r) { f.fail(platform::step::kCreate, r, kNoSuchFolder); },
       kNoSuchFolder, "Write failure."},
      {"a write fails",
       [](StepFaults& f, const std::string& r) { f.fail(platform::step::kWrite, r, kIoError); },
       kIoError, "Write failure."},
      {"the disk is full",
       [](StepFaults& f, const std::string& r) { f.fail(platform::step::kWrite, r, kDiskFull); },
       kDiskFull, "Insufficient disk space."},
      {"the new file cannot be put in place",
       [](StepFaults& f, const std::string& r) { f.fail(platform::step::kRename, r, kAccessDenied); },
       kAccessDenied, "This directory is read only."},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // The new content is written to this neighbour and then renamed over the table, so these are
    // the steps to break, and the name the message has to give.
    const std::string table = dir.file("t.db"), replacement = table + ".gfnew";
    WriteFileBytes(table, PatternTable().bytes());
    const std::string before = ReadFileBytes(table);
    StepFaults faults;
    c.arrange(faults, replacement);
    // Declared after the faults it points to, so it is destroyed before them.
    platform::ScopedFaultInjector scope(&faults);
    try {
      engine::EmptyTable(table);
      ADD_FAILURE() << c.what << ": no error";
    } catch (const engine::EngineError& e) {
      // Four lines joined by CR LF: the engine's text, the table, the file that failed and the
      // system's reason. The third names the replacement and not the table, as that is where the
      // step failed.
      EXPECT_EQ(std::string(e.what()), std::string(c.text) + "\r\nTable: " + table + "\r\nFile: " +
                                           replacement + "\r\n" +
                                           platform::SystemErrorText(c.reason))
          << c.what;
    }
    // A failure at any of these steps, even at the final rename, must leave the table's bytes as
    // they were.
    EXPECT_EQ(ReadFileBytes(table), before) << c.what;
  }
}

// Someone holds what looks like a leftover replacement: not ours to remove.
TEST(WriteErrorReasonTest, ReplacementHeldByAnotherIsLockedNotAWriteFailure) {
  TempDir dir;
  const std::string table = dir.file("t.db"), replacement = table + ".gfnew";
  WriteFileBytes(table, PatternTable().bytes());
  WriteFileBytes(replacement, "someone else's");
  // The exclusive hold makes the engine's own attempt on this file fail. That has to be told apart
  // from a failed write, so the first line is "File is locked." although the same path is named.
  platform::File holder =
      platform::File::Open(replacement, platform::OpenMode::kRead, platform::Sharing::kExclusive);
  try {
    engine::EmptyTable(table);
    ADD_FAILURE() << "no error";
  } catch (const engine::EngineError& e) {
    EXPECT_EQ(std::string(e.what()), "File is locked.\r\nTable: " + table + "\r\nFile: " +
                                         replacement + "\r\n" +
                                         platform::SystemErrorText(kHeldByAnother));
  }
  // The hold is given up before the test opens the file itself. The content then proves that the
  // engine neither removed nor overwrote it.
  holder.close();
  EXPECT_EQ(ReadFileBytes(replacement), "someone else's");
}

#ifndef _WIN32
// A name one character too long for the file system, once ".gfnew" is on.
TEST(WriteErrorReasonTest, NameTooLongForTheReplacement) {
  TempDir dir;
  // The table's name has 253 bytes and fits the 255 that common file systems allow; with the six
  // of ".gfnew" it has 259 and does not. The table can thus be created here, and only its
  // replacement fails.
  const std::string table = dir.file(std::string(250, 'n') + ".db");
  WriteFileBytes(table, PatternTable().bytes());
  try {
    engine::EmptyTable(table);
    ADD_FAILURE() << "no error";
  } catch (const engine::EngineError& e) {
    // Only the first and last lines are compared: the engine's text and the system's reason.
    EXPECT_EQ(e.lines().front(), "Write failure.");
    EXPECT_EQ(e.lines().back(), platform::SystemErrorText(ENAMETOOLONG));
  }
}
#endif

}  // namespace
}  // namespace goodsfix::testing
