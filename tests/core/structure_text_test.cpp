// The structure as text: every sample's structure printed and read back is
// the same structure; the exact text of a small one; and every kind of
// mistake a technician may make is refused naming its line.
#include <gtest/gtest.h>

#include <string>

#include "tables/error.h"
#include "tables/format/header.h"
#include "tables/format/structure.h"
#include "tables/structure/structure_text.h"
#include "tests/support/samples.h"

namespace goodsfix::structure {
namespace {

using format::FieldType;
using format::TableStructure;

// Checks both directions of the conversion between a table structure and its text form:
// StructureText prints, ParseStructureText reads. Structures taken from the sample headers must
// survive the round trip. The hand-built one from Goods serves both directions: its printed text
// is compared literally, and a loosely typed text must parse back to it. The last test feeds in
// broken texts one at a time and compares the start of the error each one raises. The tests share
// no mutable state, so their order does not matter.
TEST(StructureTextTest, EverySampleStructureReadsBackTheSame) {
  GOODSFIX_REQUIRE_SAMPLES();
  for (const std::string& name : testing::SampleTables()) {
    SCOPED_TRACE(name);
    const std::string file = testing::ReadFileBytes(testing::SamplesDir() + "/" + name);
    // The size goes along with the pointer because a table is binary and may hold zero bytes, so
    // its length cannot be found from the data.
    const format::HeaderVerdict verdict =
        format::JudgeTableHeader(format::Bytes(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
    // An unsound verdict ends the whole test here, before its header is turned into a structure;
    // the remaining samples are then not tried.
    ASSERT_TRUE(verdict.sound());
    const TableStructure s = format::StructureOf(verdict.header);
    EXPECT_EQ(ParseStructureText(StructureText(s)), s);
  }
}

// Expected value for both the printing and the reading test, so a change here must be matched in
// the two literal texts below.
TableStructure Goods() {
  TableStructure s;
  s.version = 12;
  // Counted in kilobytes, while the text gives bytes: 2 prints as 2048.
  s.blockKb = 2;
  // Key fields are counted from the front of the list, so 1 makes "Code" alone print with the word
  // key.
  s.keyFields = 1;
  // Sizes here are the stored ones. For memo and graphic fields they run ten above the printed
  // size: 30 prints as M20 and 10 as G0. Two names carry a quote, a backslash and a tab, so that
  // escaping is exercised.
  s.fields = {{"Code", FieldType::kAutoIncrement, 4}, {"Name \"big\" \\ x", FieldType::kAlpha, 40},
              {"Note", FieldType::kMemo, 30},        {"Sum", FieldType::kBcd, 2},
              {std::string("Tab\tbed"), FieldType::kGraphic, 10}};
  s.sortOrder = 0x4C;
  s.sortOrderID = "DBWINUS0";
  s.codePage = 1251;
  s.tableName = "Goods.db";
  return s;
}

TEST(StructureTextTest, PrintsOneSettingOrFieldALine) {
  const std::string text = StructureText(Goods());
  // Cuts off the leading remark lines, whose wording is left free; only the settings and fields
  // are compared exactly.
  const std::string body = text.substr(text.find("version"));
  EXPECT_EQ(body,
            "version 12\n"
            "block size 2048\n"
            "sort order 0x4C \"DBWINUS0\"\n"
            "code page 1251\n"
            "table name \"Goods.db\"\n"
            "field \"Code\" + key\n"
            "field \"Name \\\"big\\\" \\\\ x\" A40\n"
            "field \"Note\" M20\n"
            "field \"Sum\" #2\n"
            "field \"Tab\\x09bed\" G0\n");
  // Steps from one line start to the next until the version line, requiring each line before it to
  // be a # remark, which the parser skips.
  for (std::size_t at = 0; at < text.find("version"); at = text.find('\n', at) + 1) EXPECT_EQ(text[at], '#');
  // Level 3.0 keeps neither a sort order name nor a code page.
  TableStructure old;
  old.version = 3;
  old.blockKb = 1;
  old.fields = {{"A", FieldType::kShort, 2}};
  const std::string oldText = StructureText(old);
  // One search covers several absences: the field line must directly follow the sort order, so no
  // order name, code page or table name line may stand between them. The sort order was never set
  // and prints as 0x00.
  EXPECT_NE(oldText.find("\nsort order 0x00\nfield \"A\" S\n"), std::string::npos) << oldText;
  EXPECT_EQ(oldText.find("code page"), std::string::npos);
}

TEST(StructureTextTest, ReadsWhatAPersonWrites) {
  // Packs the tolerated variations into one text: a byte order mark, CRLF endings, any letter
  // case, indents, blank and remark lines, a tab or no space between parts, and no final newline.
  // Numbers may switch base: 76 is 0x4C, and 0x4E3 is 1251.
  const std::string text =
      "\xEF\xBB\xBF# hand-made\r\n"
      "  VERSION 12\r\n"
      "\r\n"
      "Block Size 2048\r\n"
      "sort order 76 \"DBWINUS0\"\r\n"
      "code page 0x4E3\r\n"
      "table name \"Goods.db\"\r\n"
      "field \"Code\"\t+ KEY\r\n"
      "field \"Name \\\"big\\\" \\\\ x\" a40\r\n"
      "   # a note between the fields\r\n"
      "field \"Note\" m20\r\n"
      "field \"Sum\" #2\r\n"
      "field\"Tab\\x09bed\"G0";
  EXPECT_EQ(ParseStructureText(text), Goods());
}

TEST(StructureTextTest, MistakesAreRefusedNamingTheLine) {
  const std::string head = "version 12\nblock size 2048\nsort order 0x4C \"DBWINUS0\"\ncode page 1252\n";
  struct Case {
    std::string text;
    // Only the beginning is fixed; the rest of the message may be reworded without touching the
    // table.
    std::string starts;  // the message's start
  } cases[] = {
      {head + "field \"A\" A20\nfield \"B\" Q5\n", "строка 6: неизвестный тип поля \"Q5\""},
      {head + "field \"A\" A0\n", "строка 5: у типа A размер от 1 до 255"},
      {head + "field \"A\" A256\n", "строка 5: у типа A размер от 1 до 255"},
      {head + "field \"A\" I4\n", "строка 5: у типа I размера нет"},
      {head + "field \"A\" M0\n", "строка 5: у типа M размер от 1 до 240"},
      {head + "field \"A\" #33\n", "строка 5: у типа # размер от 0 до 32"},
      {head + "field \"A\" M\n", "строка 5: у типа M размер от 1 до 240"},
      {head + "field A A20\n", "строка 5: имя поля пишется в кавычках"},
      {head + "field \"A A20\n", "строка 5: нет закрывающей кавычки"},
      {head + "field \"A\\q\" A20\n", "строка 5: после \\ в кавычках"},
      {head + "field \"A\"\n", "строка 5: не хватает имени поля"},
      {head + "field \"A\" A20 keyed\n", "строка 5: лишнее \"keyed\""},
      {head + "field \"A\" A20 key extra\n", "строка 5: лишнее \"extra\""},
      {head + "field \"A\" A20\nfield \"B\" I key\n", "строка 6: ключевое поле после неключевого"},
      {head + "field \"A\" A20\nfield \"a\" I\n", "строка 6: поле 2 (a): имя повторяет имя поля 1"},
      {head + "field \"\" A20\n", "строка 5: поле 1: нет имени"},
      {head + "field \"ABCDEFGHIJKLMNOPQRSTUVWXYZ\" A20\n", "строка 5: поле 1 (ABCDEFGHIJKLMNOPQRSTUVWXYZ): имя длиннее"},
      {head + "field \"M\" M20 key\n", "строка 5: поле 1 (M): поле типа M не может входить в ключ"},
      {head + "field \"A\" A255\nfield \"B\" A255\nfield \"C\" A255\nfield \"D\" A255\nfield \"E\" A255\n"
              "field \"F\" A255\nfield \"G\" A255\nfield \"H\" A255\nfield \"I\" A255\n",
       "строка 2: запись из 2295 байт не помещается в блок из 2048 байт"},
      {head + "field \"A\" A20\nversion 11\n", "строка 6: повтор строки 1"},
      {head + "colour red\n", "строка 5: непонятная строка"},
      {head + "block 2048\n", "строка 5: непонятная строка"},
      {"version 13\n", "строка 1: версия — число от 3 до 12"},
      {"version twelve\n", "строка 1: версия — число от 3 до 12"},
      {"version 12\nblock size 3000\n", "строка 2: размер блока — от 1024 до 32768 байт"},
      {"version 12\nblock size 65536\n", "строка 2: размер блока — от 1024 до 32768 байт"},
      {"version 9\nblock size 16384\nsort order 0 \"ascii\"\ncode page 437\nfield \"A\" A20\n",
       "строка 2: блок в 16 КБ недопустим"},
      {"version 9\nblock size 2048\nsort order 0 \"ascii\"\ncode page 437\nfield \"A\" I\n",
       "строка 5: поле 1 (A): тип I появился только в таблицах уровня 5.x"},
      {"version 3\nblock size 1024\nsort order 0 \"ascii\"\nfield \"A\" A20\n",
       "строка 3: таблица уровня 3.0 не хранит имени порядка сортировки"},
      {"version 3\nblock size 1024\nsort order 0\ncode page 866\nfield \"A\" A20\n",
       "строка 4: таблица уровня 3.0 не хранит кодовой страницы"},
      {"version 12\nblock size 2048\nsort order 0x4C\ncode page 1252\nfield \"A\" A20\n",
       "строка 3: не указано имя порядка сортировки"},
      {"version 12\nblock size 2048\nsort order 256 \"x\"\n", "строка 3: номер порядка сортировки — число от 0 до 255"},
      {"version 12\nblock size 2048\nsort order 1 DBWINUS0\n", "строка 3: имя порядка сортировки пишется в кавычках"},
      {"version 12\nblock size 2048\nsort order 1 \"x\"\ncode page 70000\n", "строка 4: кодовая страница — число"},
      {head + "table name Goods\n", "строка 5: имя таблицы пишется в кавычках"},
      {head + "table name \"" + std::string(261, 't') + "\"\nfield \"A\" A20\n", "строка 5: имя таблицы длиннее 260 байт"},
      {"block size 2048\nsort order 0 \"ascii\"\nfield \"A\" A20\n", "нет строки version"},
      {"version 12\nsort order 0 \"ascii\"\nfield \"A\" A20\n", "нет строки block size"},
      {"version 12\nblock size 2048\nfield \"A\" A20\n", "нет строки sort order"},
      {"version 12\nblock size 2048\nsort order 0 \"ascii\"\nfield \"A\" A20\n", "нет строки code page"},
      {head, "нет ни одной строки field"},
      {"", "нет строки version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseStructureText(c.text);
      // Reached only when the parser returned without throwing. The failure is not fatal, so the
      // remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      // With a start position of 0, rfind can match only at the very beginning, which makes this a
      // prefix test.
      EXPECT_EQ(std::string(e.what()).rfind(c.starts, 0), 0u) << e.what();
    }
  }
}

}  // namespace
}  // namespace goodsfix::structure
