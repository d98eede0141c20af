// The profile-file layer: reading and editing the text, then the file access.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <optional>
#include <random>
#include <string>

#include "platform/faults.h"
#include "platform/profile.h"
#include "platform/profile_text.h"
#include "tests/support/samples.h"
#include "tests/support/step_faults.h"
#include "tests/support/temp_dir.h"

namespace goodsfix::platform {
namespace {

using goodsfix::testing::ReadFileBytes;
using goodsfix::testing::TempDir;
using goodsfix::testing::WriteFileBytes;

// Strips spaces and tabs but leaves line breaks alone. The result is a view into the caller's
// characters, so that string must outlive it. Text made only of blanks comes back empty, since
// both loops test empty() before they look at an end character.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// A file edited by hand: comments, blanks around names, other sections, odd
// letter case, a line without '=', CRLF line breaks.
const std::string kHandEdited =
    "; settings\r\n"
    "[Other]\r\n"
    "Key=other\r\n"
    "\r\n"
    "  [ tform1 ]  \r\n"
    "  formversion =  0  \r\n"
    "NoEquals\r\n"
    "Quoted=\"'both'\"\r\n"
    "\r\n"
    "[Last]\r\n"
    "X=1";

struct ReadCase {
  const char* name;
  const char* text;
  const char* section;
  const char* key;
  // nullopt means the key was not found, while "" means it was found with nothing after its '='.
  // The two must stay apart, because a caller falls back to its default only for a missing key.
  std::optional<std::string> expected;
};

TEST(ProfileTextTest, FindsValuesAsWindowsReadsThem) {
  const ReadCase cases[] = {
      {"plain", "[S]\nK=v\n", "S", "K", "v"},
      {"no file text", "", "S", "K", std::nullopt},
      {"missing section", "[T]\nK=v\n", "S", "K", std::nullopt},
      {"missing key", "[S]\nL=v\n", "S", "K", std::nullopt},
      {"key of another section", "[T]\nK=t\n[S]\nL=s\n", "S", "K", std::nullopt},
      {"letter case", "[tform1]\nformVERSION=3\n", "TForm1", "FormVersion", "3"},
      {"blanks trimmed", "  [ S ] \n\t K \t=  a b \t\r\n", "S", "K", "a b"},
      {"crlf", "[S]\r\nK=v\r\n", "S", "K", "v"},
      {"last line unended", "[S]\nK=v", "S", "K", "v"},
      {"empty value", "[S]\nK=\n", "S", "K", ""},
      {"first of two keys", "[S]\nK=1\nK=2\n", "S", "K", "1"},
      {"first of two sections", "[S]\nK=1\n[S]\nK=2\n", "S", "K", "1"},
      {"double quotes stripped", "[S]\nK=\"a b\"\n", "S", "K", "a b"},
      {"apostrophes stripped", "[S]\nK='a'\n", "S", "K", "a"},
      {"one pair only", "[S]\nK=\"\"a\"\"\n", "S", "K", "\"a\""},
      {"unmatched quotes kept", "[S]\nK=\"a'\n", "S", "K", "\"a'"},
      {"lone quote kept", "[S]\nK=\"\n", "S", "K", "\""},
      {"blanks inside quotes kept", "[S]\nK= \" a \" \n", "S", "K", " a "},
      {"value holds equals", "[S]\nK=a=b\n", "S", "K", "a=b"},
      {"key without equals reads as missing", "[S]\nK\nK=1\n", "S", "K", std::nullopt},
      {"comment lines are keys too", "[S]\n;K=1\n", "S", ";K", "1"},
      {"key above any section", "K=v\n[S]\n", "S", "K", std::nullopt},
      {"section without a name", "K=v\n[S]\nK=s\n", "", "K", "v"},
      {"header with text after it", "[S] x\nK=v\n", "S", "K", "v"},
      {"lone cr ends a line", "[S]\rK=v\rx\r\n", "S", "K", "v"},
      {"header with suffix key", "[S]\nNormPos(800x600)=1,2,3,4\n", "S", "normpos(800X600)",
       "1,2,3,4"},
  };
  for (const ReadCase& c : cases) {
    // The optional is compared as a whole, so a found but empty value does not pass for a missing
    // one. EXPECT lets the remaining rows run after a failure, and the row name tells which one it
    // was.
    EXPECT_EQ(FindProfileValue(c.text, c.section, c.key), c.expected) << c.name;
  }
}

// The section is not part of a row: the test writes each one to "S". The whole text after the edit
// is compared, so a stray change anywhere in it shows up.
struct WriteCase {
  const char* name;
  const char* before;
  const char* key;
  const char* value;
  const char* after;
};

TEST(ProfileTextTest, EditsOnlyTheLineOfTheKey) {
  const WriteCase cases[] = {
      {"new file", "", "K", "v", "[S]\nK=v\n"},
      {"update in place", "[S]\nA=1\nK=old\nB=2\n", "K", "new", "[S]\nA=1\nK=new\nB=2\n"},
      {"update keeps spelling before equals", "[S]\n  k  =  old  \n", "K", "v", "[S]\n  k  =v\n"},
      {"update keeps crlf", "[S]\r\nK=old\r\n", "K", "v", "[S]\r\nK=v\r\n"},
      {"update of an unended line", "[S]\nK=old", "K", "v", "[S]\nK=v"},
      {"append at end of section", "[S]\nA=1\n\n[T]\nB=2\n", "K", "v",
       "[S]\nA=1\nK=v\n\n[T]\nB=2\n"},
      {"append after header only", "[S]\n[T]\n", "K", "v", "[S]\nK=v\n[T]\n"},
      {"append after unended line", "[S]\nA=1", "K", "v", "[S]\nA=1\nK=v\n"},
      {"append uses the file's line break", "[S]\r\nA=1\r\n", "K", "v", "[S]\r\nA=1\r\nK=v\r\n"},
      {"append in a file of lone cr", "[S]\rA=1\r", "K", "v", "[S]\rA=1\rK=v\r"},
      {"update before a lone cr", "[S]\rK=1\rB=2", "K", "v", "[S]\rK=v\rB=2"},
      {"append after a comment of the section", "[S]\nA=1\n; note\n", "K", "v",
       "[S]\nA=1\n; note\nK=v\n"},
      {"new section at end", "[T]\nB=2\n", "K", "v", "[T]\nB=2\n[S]\nK=v\n"},
      {"new section after unended line", "[T]\nB=2", "K", "v", "[T]\nB=2\n[S]\nK=v\n"},
      {"only the first duplicate key", "[S]\nK=1\nK=2\n", "K", "3", "[S]\nK=3\nK=2\n"},
      {"empty value", "[S]\nK=old\n", "K", "", "[S]\nK=\n"},
      {"key without equals gets one", "[S]\n k \nB=2\n", "K", "v", "[S]\n k =v\nB=2\n"},
  };
  for (const WriteCase& c : cases) {
    // The last argument is the line break for a text that has none of its own. An empty text
    // becomes "[S]\nK=v\n", but "[S]\r\nA=1\r\n" gets "K=v\r\n" although "\n" is passed here.
    EXPECT_EQ(SetProfileValue(c.before, "S", c.key, c.value, "\n"), c.after) << c.name;
  }
}

// Runs three edits one after another, each on the result of the last: an update in place, a new
// key, and an update of a quoted value. Only the lines of these keys may differ from the
// hand-edited text.
TEST(ProfileTextTest, HandEditedFileKeepsEveryOtherByte) {
  std::string text = SetProfileValue(kHandEdited, "TForm1", "FormVersion", "0", "\n");
  text = SetProfileValue(text, "TForm1", "Flags", "0", "\n");
  text = SetProfileValue(text, "TForm1", "Quoted", "x", "\n");
  // In "  formversion =  0  " all up to the '=' stays, odd case and blanks included, and what
  // follows it is replaced, giving "  formversion =0". Flags is new, so it goes after the last
  // filled line of its section, before the blank line that leads to [Last].
  EXPECT_EQ(text,
            "; settings\r\n"
            "[Other]\r\n"
            "Key=other\r\n"
            "\r\n"
            "  [ tform1 ]  \r\n"
            "  formversion =0\r\n"
            "NoEquals\r\n"
            "Quoted=x\r\n"
            "Flags=0\r\n"
            "\r\n"
            "[Last]\r\n"
            "X=1");
  // The stored value is "'both'" with two kinds of quotes around it. Only the outer pair is taken
  // off, so the apostrophes remain.
  EXPECT_EQ(FindProfileValue(kHandEdited, "TForm1", "Quoted"), "'both'");
  EXPECT_EQ(FindProfileValue(kHandEdited, "last", "x"), "1");
}

// Random texts from pieces that trip line and name parsing: a value written
// reads back as written, and every other key and section reads as before.
TEST(ProfileTextTest, WrittenValueReadsBackAndNothingElseChanges) {
  // Pieces are joined with nothing between them, so a name and its '=' can come from different
  // draws: "K" then "=x" makes the line "K=x". Line breaks are pieces too, so headers and keys
  // often run together on one line.
  const char* pieces[] = {"[S]", "[s] ", "[T]", "[", "]", "K=1", " k = 2 ", "K", "L=3",
                          "=x",  ";c",    "\r\n", "\n", "\r", " ",  "\t", "'q'"};
  // No piece contains "U" or "M". Writing to U therefore has to add a section, and writing M has
  // to add a key, while the other names may already be in the text.
  const char* sections[] = {"S", "T", "U"};
  const char* keys[] = {"K", "L", "M"};
  // "=" and "[S]" check that a value is not taken for a separator or a header when it is read
  // back. The empty value must read as present but empty.
  const char* values[] = {"v", " a b ", "\"q\"", "'x'", "", "=", "[S]"};
  // A fixed seed gives the same engine output on each run, so a failing round can be repeated.
  std::mt19937 random(12345);
  // The list is taken by reference so that it stays an array and std::size can count it. The
  // distribution includes both of its ends, hence the - 1.
  auto pick = [&random](auto& list) {
    return list[std::uniform_int_distribution<std::size_t>(0, std::size(list) - 1)(random)];
  };
  for (int round = 0; round < 1000; ++round) {
    std::string text;
    // The count is drawn once, in the loop's initializer, and then counted down. A draw of 0
    // leaves the text empty, which covers writing to a new file.
    for (int n = std::uniform_int_distribution<int>(0, 12)(random); n > 0; --n) text += pick(pieces);
    const std::string section = pick(sections), key = pick(keys), value = pick(values);
    const std::string after = SetProfileValue(text, section, key, value, "\n");
    // Works out what the reader should return: the value without outer blanks, then without one
    // pair of equal quotes. So " a b " gives "a b" and "'x'" gives "x". The size test keeps a
    // single quote character from being matched with itself.
    const std::string stored = Trim(value).size() >= 2 && (Trim(value)[0] == '"' ||
                               Trim(value)[0] == '\'') && Trim(value).back() == Trim(value)[0]
                                   ? std::string(Trim(value).substr(1, Trim(value).size() - 2))
                                   : std::string(Trim(value));
    EXPECT_EQ(FindProfileValue(after, section, key), stored) << text;
    for (const char* s : sections) {
      for (const char* k : keys) {
        // Only the pair just written is left out. The other eight combinations must read as
        // before, and that includes staying missing if they were missing.
        if (s == section && k == key) continue;
        EXPECT_EQ(FindProfileValue(after, s, k), FindProfileValue(text, s, k))
            << text << " / " << s << "." << k;
      }
    }
  }
}

// Checks the rule a write must meet before the text is touched: the entry has to fit on one line
// and be found again under the same section and key.
TEST(ProfileTextTest, RefusesEntriesThatWouldBreakTheLines) {
  EXPECT_TRUE(IsWritableProfileEntry("TForm1", "NormPos(800x600)", "1,2,3,4"));
  EXPECT_TRUE(IsWritableProfileEntry("TForm1", "K", ""));
  // '=', brackets and ';' are harmless inside a value, because the name ends at the first '=' and
  // the line does not begin with the value.
  EXPECT_TRUE(IsWritableProfileEntry("TForm1", "K", "a=b [c] ;d"));
  // The reader takes an empty section name for the keys above the first header, but such an entry
  // may not be written.
  EXPECT_FALSE(IsWritableProfileEntry("", "K", "v"));
  EXPECT_FALSE(IsWritableProfileEntry("a]b", "K", "v"));
  EXPECT_FALSE(IsWritableProfileEntry("S\n", "K", "v"));
  EXPECT_FALSE(IsWritableProfileEntry("S", "", "v"));
  EXPECT_FALSE(IsWritableProfileEntry("S", " ", "v"));
  EXPECT_FALSE(IsWritableProfileEntry("S", "K=1", "v"));
  EXPECT_FALSE(IsWritableProfileEntry("S", "[K]", "v"));
  // Written as it stands, this value would end its own line and start a section [Other] with a key
  // of its own.
  EXPECT_FALSE(IsWritableProfileEntry("S", "K", "a\r\n[Other]\r\nX=1"));
  // The explicit length keeps the zero byte inside the string; built from the literal alone, it
  // would end after "a".
  EXPECT_FALSE(IsWritableProfileEntry("S", "K", std::string("a\0b", 3)));
}

// The file access of the POSIX implementation. (The Win32 one keeps the
// system's own functions and is compared with the text rules separately.)
#ifndef _WIN32

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied at once, because the pointer from getenv may no longer hold after
    // the setenv or unsetenv below.
    if (const char* old = std::getenv(name)) old_ = old;
    // A null value removes the variable, while "" leaves it set but empty. The path tests need
    // both states.
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    // A variable that was not set before is removed again rather than left empty. Nested objects
    // are destroyed in reverse order, so an outer one restores last.
    if (old_) {
      ::setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }

 private:
  std::string name_;
  std::optional<std::string> old_;
};

TEST(ProfileFileTest, BareNamesLiveInTheConfigurationFolder) {
  {
    ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(ProfilePath("GOODSFIX.INI"), "/cfg/GOODSFIX.INI");
    // Only a bare name is looked up in the configuration folder. A name with a slash is used
    // unchanged, even when it is relative, as in the next check.
    EXPECT_EQ(ProfilePath("/elsewhere/GOODSFIX.INI"), "/elsewhere/GOODSFIX.INI");
    EXPECT_EQ(ProfilePath("sub/GOODSFIX.INI"), "sub/GOODSFIX.INI");
  }
  ScopedEnv home("HOME", "/home/u");
  // The cast gives the three elements one type, without which the braced list could not be
  // deduced. Unset, empty and relative settings must all lead to the .config folder under HOME.
  for (const char* unusable : {static_cast<const char*>(nullptr), "", "relative/cfg"}) {
    ScopedEnv config("XDG_CONFIG_HOME", unusable);
    EXPECT_EQ(ProfilePath("GOODSFIX.INI"), "/home/u/.config/GOODSFIX.INI");
  }
}

TEST(ProfileFileTest, WriteCreatesTheFolderAndTheFileAndReadsBack) {
  TempDir dir;
  // The joined string is a temporary, but it lives until the constructor has finished, and setenv
  // has made its own copy by then.
  ScopedEnv config("XDG_CONFIG_HOME", (dir.path() + "/deep/cfg").c_str());
  // Nothing exists yet, so the default is returned, and its trailing blanks are cut: "dflt  "
  // becomes "dflt".
  EXPECT_EQ(ReadProfileString("P.INI", "TForm1", "K", "dflt  "), "dflt");
  ASSERT_TRUE(WriteProfileString("P.INI", "TForm1", "K", "\"a b\""));
  ASSERT_TRUE(WriteProfileString("P.INI", "TForm1", "L", " x "));
  // The file holds the values exactly as passed, with their quotes and blanks. Those come off when
  // the value is read, as the next checks show.
  EXPECT_EQ(ReadFileBytes(dir.path() + "/deep/cfg/P.INI"), "[TForm1]\nK=\"a b\"\nL= x \n");
  EXPECT_EQ(ReadProfileString("P.INI", "tform1", "k", ""), "a b");
  EXPECT_EQ(ReadProfileString("P.INI", "TForm1", "L", ""), "x");
  EXPECT_EQ(ReadProfileString("P.INI", "TForm1", "M", "d"), "d");
  // The mask leaves out the special mode bits and compares only the read, write and search rights.
  // A folder made by the write must be open to its owner alone.
  EXPECT_EQ(std::filesystem::status(dir.path() + "/deep/cfg").permissions() &
                std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
}

TEST(ProfileFileTest, HandEditedFileIsUpdatedInPlaceWithNothingLeftBeside) {
  TempDir dir;
  const std::string path = dir.file("G.INI");
  WriteFileBytes(path, kHandEdited);
  // Gives the file a mode of its own, 0640, so that the later check can tell kept rights from
  // those a newly made file would get.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                         std::filesystem::perms::owner_write |
                                         std::filesystem::perms::group_read);
  ASSERT_TRUE(WriteProfileString(path, "TForm1", "FormVersion", "0"));
  ASSERT_TRUE(WriteProfileString(path, "TForm1", "Flags", "0"));
  // The expected bytes come from the text functions alone, so the file layer may add or change
  // nothing of its own.
  EXPECT_EQ(ReadFileBytes(path),
            SetProfileValue(SetProfileValue(kHandEdited, "TForm1", "FormVersion", "0", "\n"),
                            "TForm1", "Flags", "0", "\n"));
  EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read);
  // Counts what is in the folder after two writes. A helper file left behind would make it more
  // than one.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST(ProfileFileTest, WriteThroughALinkReplacesTheLinkedFile) {
  TempDir dir;
  WriteFileBytes(dir.file("real.ini"), "[S]\nK=1\n");
  std::filesystem::create_symlink(dir.file("real.ini"), dir.file("link.ini"));
  ASSERT_TRUE(WriteProfileString(dir.file("link.ini"), "S", "K", "2"));
  // is_symlink looks at the name itself and does not follow it, so this fails if the write put a
  // plain file in place of the link.
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.ini")));
  EXPECT_EQ(ReadFileBytes(dir.file("real.ini")), "[S]\nK=2\n");
}

TEST(ProfileFileTest, FailedWriteReportsFalseAndLeavesTheOldFile) {
  TempDir dir;
  const std::string path = dir.file("G.INI");
  WriteFileBytes(path, "[S]\nK=1\n");
  {
    goodsfix::testing::StepFaults faults;
    faults.fail(step::kWrite, "", ENOSPC);
    // Declared after faults and so destroyed before it; the injector it points to exists for as
    // long as it is in use.
    ScopedFaultInjector scope(&faults);
    EXPECT_FALSE(WriteProfileString(path, "S", "K", "2"));
  }
  {
    goodsfix::testing::StepFaults faults;
    // The file exists but cannot be opened. The write must fail here, since going on as if the
    // text were empty would lose the entries already in it.
    faults.fail(step::kOpen, path, EACCES);
    ScopedFaultInjector scope(&faults);
    EXPECT_FALSE(WriteProfileString(path, "S", "K", "2"));
  }
  // No fault is active any more: this write is refused because of the line break in its value.
  EXPECT_FALSE(WriteProfileString(path, "S", "K", "a\nb"));
  EXPECT_EQ(ReadFileBytes(path), "[S]\nK=1\n");
  EXPECT_TRUE(std::filesystem::exists(path));
  // An only entry means the failed writes left no partly written helper file beside the old one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
}

// No new file may be made in the folder (as in a folder the user may not
// write), but the file itself may be written.
class FolderRefusesNewFiles : public FaultInjector {
 public:
  // The returned number is the error the step fails with, and 0 lets it go ahead. Only creating a
  // path that contains ".tmp" is refused, so opening and writing the real file still work.
  int at(std::string_view step, const std::string& path) override {
    return step == step::kCreate && path.find(".tmp") != std::string::npos ? EACCES : 0;
  }
};

TEST(ProfileFileTest, WritableFileInAFolderThatIsNotIsWrittenInPlace) {
  TempDir dir;
  const std::string path = dir.file("G.INI");
  WriteFileBytes(path, "; kept\n[S]\nK=1\nOther=long value here\n");
  FolderRefusesNewFiles faults;
  ScopedFaultInjector scope(&faults);
  EXPECT_TRUE(WriteProfileString(path, "S", "K", "2"));
  // The new text is 14 bytes shorter than the old one. Written over the same file without a cut,
  // it would leave the tail of the old text behind.
  EXPECT_TRUE(WriteProfileString(path, "S", "Other", "x"));  // shorter: the rest cut off
  EXPECT_EQ(ReadFileBytes(path), "; kept\n[S]\nK=2\nOther=x\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                          std::filesystem::directory_iterator()),
            1);
  // A file that does not exist yet cannot be made there.
  EXPECT_FALSE(WriteProfileString(dir.file("New.INI"), "S", "K", "v"));
}

TEST(ProfileFileTest, AFolderInPlaceOfTheFileCannotBeWrittenAndReadsAsEmpty) {
  TempDir dir;
  std::filesystem::create_directory(dir.file("G.INI"));
  EXPECT_FALSE(WriteProfileString(dir.file("G.INI"), "S", "K", "v"));
  EXPECT_EQ(ReadProfileString(dir.file("G.INI"), "S", "K", "d"), "d");
  // A missing folder is created for a bare name in the configuration folder, but not for a path
  // the caller spelled out. The next check makes sure that nothing was made on the way to the
  // failure.
  EXPECT_FALSE(WriteProfileString(dir.file("missing/G.INI"), "S", "K", "v"));
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
}

#endif  // _WIN32

}  // namespace
}  // namespace goodsfix::platform
