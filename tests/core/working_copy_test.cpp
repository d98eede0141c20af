/*
 * Joins the first 300 bytes of an intact table file to the rest of a damaged one and checks the
 * working file that results, along with the names of the files beside it. The sources are
 * reproducible pseudo-random bytes written to a temporary folder, and the copy is read back
 * through the handle that AssembleWorkingCopy returns. A header source that is too short, or a
 * write that fails part of the way, must end in an Error with the stream's own text and leave no
 * working file behind.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <random>

#include "platform/faults.h"
#include "platform/files.h"
#include "tables/engine/table_family.h"
#include "tables/error.h"
#include "tables/format/file_names.h"
#include "tables/working_copy.h"
#include "tests/support/samples.h"
#include "tests/support/step_faults.h"
#include "tests/support/temp_dir.h"

namespace goodsfix {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// Different seeds give the two sources different bytes, so a part copied from the wrong file shows
// up in the comparison.
std::string Pattern(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xFF);
  return bytes;
}

// The prefix goes on the file name, not the folder, and the dot in "b.c" is not taken for an
// extension. A name without one gets ".MB".
TEST(WorkingCopyTest, PathsBesideTheResult) {
  struct Case {
    const char* result;
    const char* working;
    const char* blob;
  } cases[] = {
      {"/db/GoodsRes.db", "/db/Tmp_GoodsRes.db", "/db/GoodsRes.mb"},
      {"GoodsRes.DB", "Tmp_GoodsRes.DB", "GoodsRes.MB"},
      {"a/b.c/Goods", "a/b.c/Tmp_Goods", "a/b.c/Goods.MB"},
      // As the engine names the companion it writes: any lower-case letter
      // in the extension gives ".mb".
      {"rel/x.Db", "rel/Tmp_x.Db", "rel/x.mb"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WorkingPath(c.result), c.working) << c.result;
    EXPECT_EQ(format::BlobFilePath(c.result), c.blob) << c.result;
  }
}

TEST(WorkingCopyTest, FindsTheBlobFileInAnyCommonCase) {
  TempDir dir;
  WriteFileBytes(dir.file("t.MB"), "");
  // A file system that ignores letter case finds it under any spelling.
  EXPECT_TRUE(platform::SameFile(engine::FindBlobFile(dir.file("t.db")), dir.file("t.MB")));
  EXPECT_EQ(engine::FindBlobFile(dir.file("u.db")), "");
}

// Intact header, then the damaged body; the intact file's length past 300
// bytes does not matter.
TEST(WorkingCopyTest, GraftsTheIntactHeaderOntoTheDamagedBody) {
  // A damaged file of 300 bytes or fewer adds nothing after the header. The sizes built on
  // kStreamBufferSize make the body longer than one buffer, with a partial piece at the end.
  struct Case {
    std::size_t damaged;
    std::size_t intact;
  } cases[] = {{300, 2000}, {1000, 2000}, {100, 300}, {0, 400},
               {kStreamBufferSize * 3 + 17, 500}, {kStreamBufferSize + 300, 300}};
  for (const Case& c : cases) {
    TempDir dir;
    const std::string damaged = Pattern(c.damaged, 1), intact = Pattern(c.intact, 2);
    WriteFileBytes(dir.file("d.db"), damaged);
    WriteFileBytes(dir.file("i.db"), intact);
    // These 5000 bytes are longer than several of the results, so old content that was not cut off
    // would show as a tail.
    WriteFileBytes(dir.file("w.db"), std::string(5000, 'x'));  // left by an interrupted run
    platform::File working =
        AssembleWorkingCopy(dir.file("d.db"), dir.file("i.db"), dir.file("w.db"));
    const std::string expected =
        intact.substr(0, 300) + (damaged.size() > 300 ? damaged.substr(300) : std::string());
    // One byte more than expected is asked for, so a file that is too long fails the comparison as
    // well as one that is too short.
    std::string bytes(expected.size() + 1, '\0');
    bytes.resize(working.readAt(0, bytes.data(), bytes.size()));  // held: read through our own hold
    EXPECT_TRUE(bytes == expected) << c.damaged << " / " << c.intact;
    EXPECT_TRUE(working.remove());
    EXPECT_FALSE(platform::FileExists(dir.file("w.db")));
  }
}

TEST(WorkingCopyTest, ShortIntactFileIsAStreamReadError) {
  TempDir dir;
  WriteFileBytes(dir.file("d.db"), Pattern(1000, 1));
  // One byte short of the 300 that the header needs.
  WriteFileBytes(dir.file("i.db"), Pattern(299, 2));
  try {
    AssembleWorkingCopy(dir.file("d.db"), dir.file("i.db"), dir.file("w.db"));
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Stream read error");
  }
  EXPECT_FALSE(platform::FileExists(dir.file("w.db")));
}

TEST(WorkingCopyTest, FailedWriteIsAStreamWriteErrorAtEveryPoint) {
  // Picks which write to the working file fails. The case for 4 also needs the copy to make at
  // least four writes, or nothing would be thrown.
  for (int n : {1, 2, 4}) {
    TempDir dir;
    WriteFileBytes(dir.file("d.db"), Pattern(kStreamBufferSize * 3, 1));
    WriteFileBytes(dir.file("i.db"), Pattern(2048, 2));
    testing::StepFaults full_disk;
    full_disk.failOnce(platform::step::kWrite, dir.file("w.db"), ENOSPC, n);
    platform::ScopedFaultInjector scope(&full_disk);
    // The inner handler checks the text and throws the error on, so that EXPECT_THROW can check
    // its type.
    EXPECT_THROW(
        {
          try {
            AssembleWorkingCopy(dir.file("d.db"), dir.file("i.db"), dir.file("w.db"));
          } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "Stream write error");
            throw;
          }
        },
        Error)
        << "write " << n;
    EXPECT_FALSE(platform::FileExists(dir.file("w.db"))) << "write " << n;
  }
}

}  // namespace
}  // namespace goodsfix
