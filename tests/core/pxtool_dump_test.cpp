// pxtool dump --csv against the tab-separated dump of the same table: the
// same records and values, the text decoded from the table's code page by
// the system's converter (iconv here), memo texts whole.
#ifndef _WIN32  // runs pxtool through the POSIX shell

#include <gtest/gtest.h>
#include <iconv.h>

#include <sstream>
#include <vector>

#include "cli/record_text.h"
#include "tests/core/pxtool_run.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace goodsfix {
namespace {

using testing::Pxtool;
using testing::ShellQuote;
using testing::TempDir;
using Row = std::vector<std::string>;

std::string Convert(const std::string& text, const char* from, const char* to) {
  const iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open");
  std::string out(text.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size(), outLeft = out.size();
  char* o = out.data();
  const std::size_t result = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (result == static_cast<std::size_t>(-1)) throw std::runtime_error("iconv");
  out.resize(out.size() - outLeft);
  return out;
}

// The bytes an escaped dump value stands for.
std::string Unescape(const std::string& value) {
  std::string bytes;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') bytes += value[i];
    else if (value[i + 1] == '\\') bytes += '\\', ++i;
    else bytes += static_cast<char>(std::stoi(value.substr(i + 2, 2), nullptr, 16)), i += 3;
  }
  return bytes;
}

Row Split(const std::string& line, char separator) {
  Row fields(1);
  for (char c : line) {
    if (c == separator) fields.emplace_back();
    else fields.back() += c;
  }
  return fields;
}

// RFC 4180 with CRLF line ends.
std::vector<Row> ParseCsv(const std::string& text) {
  std::vector<Row> rows;
  Row row(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '"' && row.back().empty()) {
      for (++i; !(text[i] == '"' && text[i + 1] != '"'); ++i) {
        if (text[i] == '"') ++i;
        row.back() += text[i];
      }
    } else if (text[i] == ',') {
      row.emplace_back();
    } else if (text.compare(i, 2, "\r\n") == 0) {
      rows.push_back(row);
      row = Row(1);
      ++i;
    } else {
      row.back() += text[i];
    }
  }
  return rows;
}

struct TsvDump {
  std::string types;  // one letter per field
  Row names;
  std::vector<Row> records;
};

TsvDump ParseTsv(const std::string& text) {
  TsvDump dump;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.rfind("# field ", 0) == 0) dump.types += Split(line, '\t').at(1);
    else if (line.rfind("#cols\t", 0) == 0) dump.names = Split(line.substr(6), '\t');
    else if (line.empty() || line[0] != '#') dump.records.push_back(Split(line, '\t'));
  }
  return dump;
}

// The dump's value of a blob whose bytes are data, without its head.
std::string BlobSummary(const std::string& data) {
  char digest[17];
  std::snprintf(digest, sizeof digest, "%016llX",
                static_cast<unsigned long long>(cli::Fnv1a64(
                    format::Bytes(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()))));
  return "blob:len=" + std::to_string(data.size()) + ":fnv1a64=" + digest;
}

// The CSV form of a dump value, the text decoded from code page cp.
void ExpectSameValue(const std::string& tsv, const std::string& csv, char type, const std::string& cp) {
  const std::string encoding = "CP" + cp;
  if (tsv == "\\N") {
    EXPECT_EQ(csv, "");
  } else if (type == 'A') {
    EXPECT_EQ(csv, Convert(Unescape(tsv), encoding.c_str(), "UTF-8"));
  } else if ((type == 'M' || type == 'F') && tsv.rfind("blob:", 0) == 0) {
    // The text encoded back has the dump's length and digest.
    EXPECT_EQ(tsv.substr(0, tsv.find(":head=")), BlobSummary(Convert(csv, "UTF-8", encoding.c_str())));
  } else {
    EXPECT_EQ(csv, tsv.rfind("\\x23", 0) == 0 ? "#" + tsv.substr(4) : tsv);
  }
}

TEST(PxtoolDumpTest, CsvIsTheTsvDumpDecodedInTheTablesCodePage) {
  GOODSFIX_REQUIRE_SAMPLES();
  GOODSFIX_REQUIRE_PXTOOL();
  struct Case {
    const char* table;
    const char* codePage;  // as given to --encoding; "" for the header's
    const char* decodeAs;
  } cases[] = {
      {"delphi-db-samples/lekarstva.DB", "", "866"},       // memo texts
      {"rparadox/of_cp866.db", "", "866"},                 // Cyrillic field names
      {"rparadox/of.db", "866", "866"},                    // 3.5: no code page in the header
      {"delphi-diary/DIARY.DB", "1251", "1251"},           // cp1251 under a cp1252 header
      {"delphi-db-samples/TelephNum.DB", "windows-1251", "1251"},
      {"paradoxdriver/db-history/NOTE1251.DB", "cp1251", "1251"},  // cp1251 memos
      {"paradoxreader-java/MEMBRE.DB", "", "437"},         // unreadable blobs
      {"delphi-db-samples/events.db", "", "437"},          // memo and graphic blobs
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    const std::string table = ShellQuote(testing::SamplesDir() + "/" + c.table);
    const auto tsvRun = Pxtool(dir, "dump " + table);
    const std::string encoding = *c.codePage ? std::string(" --encoding ") + c.codePage : "";
    const auto csvRun = Pxtool(dir, "dump --csv" + encoding + " " + table);
    ASSERT_EQ(tsvRun.status, 0);
    ASSERT_EQ(csvRun.status, 0) << csvRun.err;
    const TsvDump tsv = ParseTsv(tsvRun.out);
    const std::vector<Row> csv = ParseCsv(csvRun.out);
    ASSERT_EQ(csv.size(), tsv.records.size() + 1);
    ASSERT_EQ(csv[0].size(), tsv.names.size());
    for (std::size_t i = 0; i < tsv.names.size(); ++i)
      EXPECT_EQ(csv[0][i], Convert(Unescape(tsv.names[i]), ("CP" + std::string(c.decodeAs)).c_str(), "UTF-8"));
    for (std::size_t r = 0; r < tsv.records.size(); ++r) {
      ASSERT_EQ(csv[r + 1].size(), tsv.types.size()) << "record " << r;
      for (std::size_t f = 0; f < tsv.types.size(); ++f)
        ExpectSameValue(tsv.records[r][f], csv[r + 1][f], tsv.types[f], c.decodeAs);
    }
  }
}

// Without a locale that names a language, a table that names no code page
// needs one given.
TEST(PxtoolDumpTest, ATableWithoutACodePageNeedsOne) {
  GOODSFIX_REQUIRE_SAMPLES();
  GOODSFIX_REQUIRE_PXTOOL();
  TempDir dir;
  const std::string table = ShellQuote(testing::SamplesDir() + "/paradoxdriver/mtdemo/STORE.DB");
  const char kNoLocale[] = "env -u LC_ALL -u LC_CTYPE -u LANG";
  const struct {
    std::string args;
    int status;
    std::string err;
  } cases[] = {
      {"dump --csv " + table, 1,
       "dump: a Paradox 3.0 table: the header names none; the locale C names none either; give the "
       "code page its text is in with --encoding\n"},
      {"dump --csv --encoding 9999 " + table, 1,
       "dump: code page 9999 cannot be decoded on this system; give another with --encoding\n"},
      {"dump --csv --encoding latin " + table, 2, "pxtool: dump: 'latin' is not a code page\nTry 'pxtool --help'.\n"},
  };
  for (const auto& c : cases) {
    const auto run = Pxtool(dir, c.args, kNoLocale);
    EXPECT_EQ(run.status, c.status) << c.args;
    EXPECT_EQ(run.err, c.err) << c.args;
    EXPECT_EQ(run.out, "") << c.args;
  }
  // A locale's language gives the code page its Windows programs write.
  const auto run = Pxtool(dir, "dump --csv " + table, "env -u LC_ALL -u LC_CTYPE LANG=ru_RU.UTF-8");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(run.out.empty());
}

}  // namespace
}  // namespace goodsfix

#endif  // _WIN32
