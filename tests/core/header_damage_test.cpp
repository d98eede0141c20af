// One table of damaged headers, each judged by the header stages, the
// reader, the write target and the graft check, which must agree:
//
//   stage failed        reader / write target          graft check
//   fixed part          $2301 Corrupt table/index header  not a table header
//   field list          $2301                           not a table header
//   tail                $2301                           goes on, tail reported
//   none, encrypted     $2902 Insufficient table rights   goes on, blocks not judged
//   none                opens                           goes on
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "tables/engine/engine_error.h"
#include "tables/engine/table_reader.h"
#include "tables/engine/write_target.h"
#include "tables/error.h"
#include "tables/format/header.h"
#include "tables/graft_check.h"
#include "tests/support/memory_source.h"
#include "tests/support/table_fixture.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace goodsfix {
namespace {

using format::HeaderStage;
using testing::TableFixture;

using testing::ThreeBlockTable;

// The change goes to the fixture's fields before bytes() renders the file, so a new version or
// block size goes through the fixture's own layout. Patched, in contrast, edits a finished image.
std::string With(const std::function<void(TableFixture&)>& change) {
  TableFixture t = ThreeBlockTable();
  change(t);
  return t.bytes();
}

// Overwrites part of a finished image and nothing else, so the patched field contradicts the rest
// of the header. A zero byte has to come in as std::string(1, '\0'), because the literal "\0"
// would convert to an empty string.
std::string Patched(std::size_t offset, const std::string& bytes) {
  return ThreeBlockTable().image().patch(offset, bytes).bytes();
}

// Low byte first: 0x900 becomes 00 09. The braces pick the character-list constructor, so Le16(0)
// is still two bytes long.
std::string Le16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// Joins the failed stage and the encryption flag in one expected value. kEncrypted stands for a
// header that passed the stages but carries a key.
enum class Verdict { kSound, kEncrypted, kFixedPart, kFieldList, kTail };

// make is a function, so a case's bytes are built when its test runs and not while the table is
// initialised. name becomes part of the test's name.
struct HeaderCase {
  const char* name;
  std::function<std::string()> make;
  Verdict verdict;
};

// A failed stage wins over the encryption flag, which counts only once no stage has failed.
// KeyOfAFileThatIsNoTable depends on this order.
Verdict Of(const format::HeaderVerdict& v) {
  switch (v.failed) {
    case HeaderStage::kFixedPart: return Verdict::kFixedPart;
    case HeaderStage::kFieldList: return Verdict::kFieldList;
    case HeaderStage::kTail: return Verdict::kTail;
    case HeaderStage::kSound: break;
  }
  return v.encrypted ? Verdict::kEncrypted : Verdict::kSound;
}

// The three failing stages share one engine code, so the code alone cannot tell them apart;
// ReaderAgrees compares the problem text for that. The 0 for a sound header matches what CodeOf
// returns on success.
std::uint16_t EngineCode(Verdict verdict) {
  if (verdict == Verdict::kSound) return 0;
  return verdict == Verdict::kEncrypted ? engine::code::kNotSufficientTableRights
                                        : engine::code::kHeaderCorrupt;
}

// The engine error code of running f, 0 when it succeeds; the error's
// lines go to lines.
std::uint16_t CodeOf(const std::function<void()>& f, std::vector<std::string>* lines = nullptr) {
  // Other exception types pass through and fail the test. On success lines stays as the caller
  // left it.
  try {
    f();
  } catch (const engine::EngineError& e) {
    if (lines) *lines = e.lines();
    return e.code();
  }
  return 0;
}

// The reader and the graft check read the bytes in memory; the write
// target, which opens a file to write, gets them in one.
class HeaderDamage : public ::testing::TestWithParam<HeaderCase> {
 protected:
  void SetUp() override { bytes_ = GetParam().make(); }
  std::string bytes_;
};

TEST_P(HeaderDamage, StagesGiveTheExpectedVerdict) {
  const auto verdict = format::JudgeTableHeader(
      format::Bytes(reinterpret_cast<const std::uint8_t*>(bytes_.data()), bytes_.size()));
  // The casts let a mismatch print as numbers, and the problem text tells which check objected.
  EXPECT_EQ(static_cast<int>(Of(verdict)), static_cast<int>(GetParam().verdict)) << verdict.problem;
  // The problem text must be there exactly when sound() is false; the graft report and the engine
  // error show such texts to the user.
  EXPECT_EQ(verdict.problem.empty(), verdict.sound());
}

TEST_P(HeaderDamage, ReaderAgrees) {
  std::vector<std::string> lines;
  engine::MemorySource table = testing::InMemory(bytes_);
  // Constructing the reader is the whole action, so a damaged header has to be refused there and
  // not at the first record read.
  EXPECT_EQ(CodeOf([&] { engine::TableReader reader(table, nullptr); }, &lines), EngineCode(GetParam().verdict));
  // Sound and encrypted headers have no failed stage, hence no problem text to compare.
  if (GetParam().verdict != Verdict::kSound && GetParam().verdict != Verdict::kEncrypted) {
    const auto verdict = format::JudgeTableHeader(
        format::Bytes(reinterpret_cast<const std::uint8_t*>(bytes_.data()), bytes_.size()));
    // Must stop the test here, since the next check indexes the third line.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], verdict.problem);
  }
}

TEST_P(HeaderDamage, WriteTargetAgrees) {
  testing::TempDir dir;
  const std::string path = dir.file("t.db");
  testing::WriteFileBytes(path, bytes_);
  // The opened target is a temporary, gone before the file is read again below.
  EXPECT_EQ(CodeOf([&] { engine::OpenWriteTarget(path); }), EngineCode(GetParam().verdict));
  // Holds for refused and accepted headers alike: opening a target to write must not change a byte
  // of it.
  EXPECT_EQ(testing::ReadFileBytes(path), bytes_);
}

// Both ways out are checked against the expected verdict. Returning a report is right unless the
// fixed part or field list is damaged, and throwing is right just for those two.
TEST_P(HeaderDamage, GraftCheckAgrees) {
  const Verdict expected = GetParam().verdict;
  try {
    engine::MemorySource workingCopy = testing::InMemory(bytes_);
    const GraftReport report = CheckGraft(workingCopy);
    EXPECT_TRUE(expected != Verdict::kFixedPart && expected != Verdict::kFieldList)
        << "the graft check went on";
    // An encrypted table must also report a fitting tail, since a wrong tail is the sole verdict
    // that clears this flag.
    EXPECT_EQ(report.tailFits, expected != Verdict::kTail) << report.tailProblem;
  } catch (const Error& e) {
    EXPECT_TRUE(expected == Verdict::kFixedPart || expected == Verdict::kFieldList) << e.what();
    EXPECT_STREQ(e.what(), kNotATableHeader);
  }
}

// Counters that disagree with the blocks still give a sound header, as no stage judges them. The
// cuts aim at the layout: 0x60 lies inside the extension (0x58 to 0x78), and 0x7A lies after the
// first of two 2-byte field entries. Field names start at 0x7C + 6 * 2 + 261 = 0x18D, so filling
// from there to 0x800 leaves no terminating NUL in the header.
const HeaderCase kCases[] = {
    {"Healthy", [] { return ThreeBlockTable().bytes(); }, Verdict::kSound},
    {"Paradox3HeaderOfExactSize", [] { return With([](TableFixture& t) { t.version = 3; }); }, Verdict::kSound},
    {"BlocksOf32Kb", [] { return With([](TableFixture& t) { t.blockKb = 32; }); }, Verdict::kSound},
    {"CountersOfAnEmptyDonor",
     [] { return With([](TableFixture& t) { t.numRecords = 0; t.firstBlock = 0; t.lastBlock = 0; t.fileBlocks = 0; }); },
     Verdict::kSound},
    {"RecordCountTooHigh", [] { return With([](TableFixture& t) { t.numRecords = 999; }); }, Verdict::kSound},
    {"GraftedCountersOfASmallerDonor",
     [] { return With([](TableFixture& t) { t.numRecords = 2; t.lastBlock = 1; t.fileBlocks = 1; }); },
     Verdict::kSound},
    {"FirstBlockBeyondTheFile", [] { return With([](TableFixture& t) { t.firstBlock = 7000; }); }, Verdict::kSound},
    {"LastBlockWrong", [] { return With([](TableFixture& t) { t.lastBlock = 2; }); }, Verdict::kSound},
    {"EmptyFile", [] { return std::string(); }, Verdict::kFixedPart},
    {"ShorterThanTheFixedHeader", [] { return ThreeBlockTable().bytes().substr(0, 0x40); }, Verdict::kFixedPart},
    {"CutInsideTheExtension", [] { return ThreeBlockTable().bytes().substr(0, 0x60); }, Verdict::kFixedPart},
    {"CutInsideTheFieldList", [] { return ThreeBlockTable().bytes().substr(0, 0x7A); }, Verdict::kFieldList},
    {"CutInsideTheHeader", [] { return ThreeBlockTable().bytes().substr(0, 0x300); }, Verdict::kTail},
    {"IndexFileType", [] { return Patched(0x04, "\x01"); }, Verdict::kFixedPart},
    {"UnknownFileType", [] { return Patched(0x04, "\x09"); }, Verdict::kFixedPart},
    {"KeyedWithoutKeyFields", [] { return Patched(0x04, std::string(1, '\0')); }, Verdict::kFixedPart},
    {"VersionTooOld", [] { return Patched(0x39, "\x02"); }, Verdict::kFixedPart},
    {"VersionTooNew", [] { return Patched(0x39, "\x0D"); }, Verdict::kFixedPart},
    {"VersionFifteen", [] { return Patched(0x39, "\x0F"); }, Verdict::kFixedPart},
    {"BlockSizeZero", [] { return Patched(0x05, std::string(1, '\0')); }, Verdict::kFixedPart},
    {"BlockSizeTooLarge", [] { return Patched(0x05, "\x21"); }, Verdict::kFixedPart},
    {"RecordSizeDisagreesWithFields", [] { return Patched(0x00, Le16(13)); }, Verdict::kFieldList},
    {"RecordSizeZero", [] { return Patched(0x00, Le16(0)); }, Verdict::kFixedPart},
    {"RecordLargerThanABlock", [] { return Patched(0x00, Le16(1020)); }, Verdict::kFixedPart},
    {"NoFields", [] { return Patched(0x21, Le16(0)); }, Verdict::kFixedPart},
    {"TooManyFieldsForTheHeader", [] { return Patched(0x21, Le16(200)); }, Verdict::kFieldList},
    {"MoreKeyFieldsThanFields", [] { return Patched(0x23, Le16(3)); }, Verdict::kFixedPart},
    {"UnknownFieldType", [] { return Patched(0x78, "\x07"); }, Verdict::kFieldList},
    {"AlphaOfSizeZero", [] { return Patched(0x7B, std::string(1, '\0')); }, Verdict::kFieldList},
    {"FieldNameRunsPastTheHeader",
     [] { return Patched(0x7C + 6 * 2 + 261, std::string(0x800 - (0x7C + 6 * 2 + 261), 'x')); },
     Verdict::kTail},
    {"FieldNamesOfAnotherLength",
     [] {
       // Two fields of 4 and 8 bytes, whose names differ from those the grafted front came with.
       TableFixture t({{0x04, 4, "Ident"}, {0x01, 8, "Name"}});
       // The first kGraftSize bytes come from one table and all the rest from the other, as after
       // a graft with the wrong donor. The front is intact by itself, so the mismatch shows up in
       // the tail.
       return ThreeBlockTable().header().substr(0, format::kGraftSize) + t.bytes().substr(format::kGraftSize);
     },
     Verdict::kTail},
    {"FieldNumbersOffsetWrong", [] { return Patched(0x66, Le16(0x20)); }, Verdict::kTail},
    {"SortOrderOffsetWrong", [] { return Patched(0x6E, Le16(0x20)); }, Verdict::kTail},
    {"UsedHeaderSizeWrong", [] { return Patched(0x51, Le16(0x30)); }, Verdict::kTail},
    {"HeaderSizeTooSmall", [] { return Patched(0x02, Le16(0x70)); }, Verdict::kFixedPart},
    {"HeaderSizeNotAMultipleOf2048", [] { return Patched(0x02, Le16(0x900)); }, Verdict::kFixedPart},
    {"HeaderSizeBeyondTheFile", [] { return Patched(0x02, Le16(0xF800)); }, Verdict::kTail},
    {"Encrypted", [] { return Patched(0x5C, "\x11\x22\x33\x44"); }, Verdict::kEncrypted},
    {"Paradox3Encrypted",
     [] {
       // Version 3 has no extension, so the version is set in the fixture to get that shorter
       // layout; patching the byte at 0x39 would leave the extension in place.
       std::string file = With([](TableFixture& t) { t.version = 3; });
       // Without the extension the key sits at 0x25; the Encrypted case above puts it at 0x5C.
       file.replace(0x25, 4, "\x11\x22\x33\x44");
       return file;
     },
     Verdict::kEncrypted},
    {"KeyOfAFileThatIsNoTable",
     [] {
       // Block size 0 fails the fixed part, and the key bytes set next must not turn that into the
       // encrypted verdict, which would give the wrong engine code.
       std::string file = Patched(0x05, std::string(1, '\0'));
       file.replace(0x5C, 4, "\x11\x22\x33\x44");
       return file;
     },
     Verdict::kFixedPart},
};

// GoogleTest accepts letters, digits and underscores in these names and wants each one unique,
// which binds the name column of kCases.
INSTANTIATE_TEST_SUITE_P(Cases, HeaderDamage, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace goodsfix
