// pxtool dump --csv as users open it: the bytes of the file, the code page
// the text is read in where the header names the engine's default (as the
// Windows programs of the user's language show it) and what info says
// about it.
#ifndef _WIN32  // runs pxtool through the POSIX shell

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "tests/core/pxtool_run.h"
#include "tests/support/samples.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_dir.h"

namespace goodsfix {
namespace {

using testing::Pxtool;
using testing::ShellQuote;
using testing::TempDir;

// "Купить машину" as Russian Windows programs store it (code page 1251),
// and "Купить" in the DOS code page 866.
const char kCp1251Text[] = "\xCA\xF3\xEF\xE8\xF2\xFC \xEC\xE0\xF8\xE8\xED\xF3";
const char kCp866Text[] = "\x8A\xE3\xAF\xA8\xE2\xEC";

std::string WriteTable(const std::string& path, int codePage, const std::string& text) {
  testing::TableFixture table({{0x04, 4, "Id"}, {0x01, 20, "Name"}});
  table.codePage = static_cast<std::uint16_t>(codePage);
  table.addRecords({table.record({1, text})});
  return table.write(path);
}

// The locale alone decides: nothing else of the caller's environment.
const char kRussian[] = "env -u LC_CTYPE -u LANG LC_ALL=ru_RU.UTF-8";
const char kUkrainianLang[] = "env -u LC_ALL -u LC_CTYPE LANG=uk_UA.UTF-8";
const char kPlainC[] = "env -u LC_CTYPE -u LANG LC_ALL=C";
const char kNoLocale[] = "env -u LC_ALL -u LC_CTYPE -u LANG";

TEST(PxtoolCsvTest, TextUnderTheDefaultDriverIsReadInTheLocalesWindowsCodePage) {
  GOODSFIX_REQUIRE_PXTOOL();
  TempDir dir;
  const std::string russian = ShellQuote(WriteTable(dir.file("Goods.db"), 1252, kCp1251Text));
  const std::string dos = ShellQuote(WriteTable(dir.file("Dos.db"), 866, kCp866Text));
  const std::string rows = "Id,Name\r\n1,Купить машину\r\n";
  const std::string as1252 = "Id,Name\r\n1,Êóïèòü ìàøèíó\r\n";
  const struct {
    const char* what;
    const char* env;
    std::string args;
    std::string bytes;  // the whole file
  } cases[] = {
      {"Russian locale", kRussian, "dump --csv " + russian, rows},
      {"Ukrainian in LANG", kUkrainianLang, "dump --csv " + russian, rows},
      {"C locale: the header's", kPlainC, "dump --csv " + russian, as1252},
      {"no locale: the header's", kNoLocale, "dump --csv " + russian, as1252},
      {"--encoding wins", kRussian, "dump --csv --encoding 1252 " + russian, as1252},
      {"a code page of its own", kPlainC, "dump --csv " + dos, "Id,Name\r\n1,Купить\r\n"},
      {"--bom", kRussian, "dump --csv --bom " + russian, "\xEF\xBB\xBF" + rows},
      {"--no-bom", kRussian, "dump --csv --no-bom " + russian, rows},
  };
  for (const auto& c : cases) {
    const auto run = Pxtool(dir, c.args, c.env);
    EXPECT_EQ(run.status, 0) << c.what << "\n" << run.err;
    EXPECT_EQ(run.out, c.bytes) << c.what;
  }
}

// The corpus's tables of Russian Windows programs that kept the default
// driver read, in a Russian locale, as with the code page given by hand.
TEST(PxtoolCsvTest, RussianTablesUnderTheDefaultDriverNeedNoEncodingInARussianLocale) {
  GOODSFIX_REQUIRE_SAMPLES();
  GOODSFIX_REQUIRE_PXTOOL();
  TempDir dir;
  for (const char* table : {"delphi-diary/DIARY.DB", "delphi-db-samples/Search1.DB",
                            "delphi-db-samples/CalcTab1.db"}) {
    const std::string path = ShellQuote(testing::SamplesDir() + "/" + table);
    const auto given = Pxtool(dir, "dump --csv --encoding 1251 " + path, kPlainC);
    const auto chosen = Pxtool(dir, "dump --csv " + path, kRussian);
    ASSERT_EQ(chosen.status, 0) << table << "\n" << chosen.err;
    EXPECT_EQ(chosen.out, given.out) << table;
    EXPECT_NE(chosen.out.find("\xD0"), std::string::npos) << table << ": no Cyrillic letter";
  }
}

TEST(PxtoolCsvTest, InfoSaysWhichCodePageTheTextIsReadInAndWhy) {
  GOODSFIX_REQUIRE_PXTOOL();
  TempDir dir;
  const std::string russian = ShellQuote(WriteTable(dir.file("Goods.db"), 1252, kCp1251Text));
  const std::string dos = ShellQuote(WriteTable(dir.file("Dos.db"), 866, kCp866Text));
  const struct {
    const char* env;
    std::string table;
    std::string line;
  } cases[] = {
      {kRussian, russian,
       "code page 1251 (the header names 1252, the engine's default; read in the Windows code page "
       "of the locale ru_RU.UTF-8)"},
      {kPlainC, russian, "code page 1252 (the header names 1252, the engine's default; the locale C names no other)"},
      {kNoLocale, russian, "code page 1252 (the header names 1252, the engine's default; the locale C names no other)"},
      {kRussian, dos, "code page 866 (named by the header)"},
  };
  for (const auto& c : cases) {
    const auto run = Pxtool(dir, "info " + c.table, c.env);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\ntext read as:      " + c.line + "\n"), std::string::npos) << run.out;
  }
}

}  // namespace
}  // namespace goodsfix

#endif  // _WIN32
