// The repair without an intact table: from a structure file or from what
// the inference settles (mostly a stand-in inference here, saying what a
// test wants), a header written anew takes the intact table's place; the
// records come back; a structure that does not fit, and input that is no
// table, one block, no records or encrypted, are refused before anything is
// written, by the stand-in's verdicts and by the real inference's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cli/record_text.h"
#include "tables/completion_message.h"
#include "tables/engine/table_reader.h"
#include "tables/error.h"
#include "tables/format/header.h"
#include "tables/format/header_write.h"
#include "tables/format/file_names.h"
#include "tables/format/structure.h"
#include "tables/repair.h"
#include "tables/structure/structure_text.h"
#include "tests/core/table_records.h"
#include "tests/core/writer_fixtures.h"
#include "tests/support/file_snapshot.h"
#include "tests/support/samples.h"
#include "tests/support/structure_damage.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_dir.h"

namespace goodsfix {
namespace {

using format::TableStructure;
using testing::FileSnapshot;
using testing::FolderListing;
using testing::ReadFileBytes;
using testing::ReadRecords;
using testing::TableFixture;
using testing::TempDir;
using testing::WriteFileBytes;

format::TableHeader HeaderOf(const std::string& file) {
  return format::ParseTableHeader(format::Bytes(reinterpret_cast<const std::uint8_t*>(file.data()), file.size()));
}

// Puts another inference in place for one test.
class InferenceStandIn {
 public:
  explicit InferenceStandIn(std::function<structure::Inference(const std::string&)> infer) {
    SetStructureInference(std::move(infer));
  }
  ~InferenceStandIn() { SetStructureInference(nullptr); }
};

// The tables the round trips start from: each level, keyed and not, blobs.
struct Shape {
  const char* what;
  std::function<TableFixture()> make;
};

TableFixture Levelled(std::uint8_t version, std::uint8_t blockKb, std::uint16_t keys) {
  TableFixture t({{0x01, 12, "Name"}, {0x03, 2, "Count"}, {0x06, 8, "Price"}, {0x02, 4, "Since"}});
  t.version = version;
  t.blockKb = blockKb;
  t.keyFields = keys;
  if (version < 5) {
    t.sortOrderName.clear();
    t.codePage = 0;
  }
  std::vector<std::string> records;
  for (int i = 0; i < 150; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "item %03d", i);
    records.push_back(t.record({name, i, 1.5 * i, std::int64_t{700000 + i}}));
  }
  t.addRecords(records);
  return t;
}

const Shape kShapes[] = {
    {"7.x unkeyed, 2 KB", [] { return testing::PatternTable(500); }},
    {"7.x keyed, memo in the .MB", [] { return testing::Customers(); }},
    {"3.0 keyed, 1 KB", [] { return Levelled(3, 1, 1); }},
    {"3.5 unkeyed, 4 KB", [] { return Levelled(4, 4, 0); }},
    {"4.x keyed, 2 KB", [] { return Levelled(9, 2, 2); }},
    {"5.x unkeyed, 16 KB", [] { return Levelled(11, 16, 0); }},
};

// The table with its whole header zeroed, as the damaged file.
std::string ZeroedHeader(const TableFixture& t) {
  std::string bytes = t.bytes();
  const std::size_t header = t.header().size();
  std::fill(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(header), '\0');
  return bytes;
}

TEST(RepairRebuiltTest, AStructureFileGivesBackEveryRecordAtEveryLevel) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.what);
    TempDir dir;
    const TableFixture t = shape.make();
    const std::string original = t.write(dir.file("orig.db"));
    WriteFileBytes(dir.file("s.txt"), structure::StructureText(format::StructureOf(HeaderOf(t.bytes()))));
    WriteFileBytes(dir.file("Goods.db"), ZeroedHeader(t));
    const bool blobs = std::filesystem::exists(dir.file("orig.mb"));
    if (blobs) dir.copy(dir.file("orig.mb"), "Goods.mb");
    const FileSnapshot before = FileSnapshot::Of(dir.file("Goods.db"));
    const RepairOutcome outcome = RepairWithStructure(dir.file("s.txt"), dir.file("Goods.db"), dir.file("GoodsRes.db"));
    EXPECT_EQ(outcome.message.rfind("Восстановление завершено! Создан файл:\r\n" + dir.file("GoodsRes.db") +
                                        "\r\nСтруктура таблицы взята из файла " + dir.file("s.txt") + ": полей\u00A0—\u00A0" +
                                        std::to_string(t.fields.size()) + ".\r\nПоместите восстановленный\r\n",
                                    0),
              0u)
        << outcome.message;
    EXPECT_FALSE(outcome.salvage.lostSomething());
    EXPECT_EQ(ReadRecords(dir.file("GoodsRes.db")), ReadRecords(original));
    EXPECT_TRUE(FileSnapshot::Of(dir.file("Goods.db")) == before) << "the damaged file was written";
    // The result's header is the one written for the structure.
    const format::TableHeader result = HeaderOf(ReadFileBytes(dir.file("GoodsRes.db")));
    EXPECT_EQ(format::StructureOf(result), format::StructureOf(HeaderOf(t.bytes())));
    const std::vector<std::string> left = FolderListing(dir.path());
    std::vector<std::string> expected = {"Goods.db", "GoodsRes.db", "orig.db", "s.txt"};
    if (blobs) expected.insert(expected.end(), {"Goods.mb", "GoodsRes.mb", "orig.mb"});
    if (t.keyFields > 0) expected.push_back("orig.px");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected) << "the working files are gone";
  }
}

// A 3.0 header is exactly as long as its names: with longer names the
// header written is longer than the damaged one, and block 1 is still
// found where the damaged file has it; the report names offsets in the
// damaged file.
TEST(RepairRebuiltTest, A30HeaderOfOtherNamesReadsTheBlocksWhereTheyAre) {
  TempDir dir;
  TableFixture t = Levelled(3, 1, 0);
  testing::TableImage image = t.image();
  image.zero(0, image.headerSize()).zeroBlock(3);
  image.write(dir.file("Goods.db"));
  TableStructure s = format::StructureOf(HeaderOf(t.bytes()));
  for (auto& f : s.fields) f.name += " renamed";
  ASSERT_GT(format::HeaderSizeFor(s), t.header().size());
  // The damaged header's own size is gone with it: the structure's says
  // nothing of where block 1 is, but the inference found it.
  InferenceStandIn standIn([&](const std::string&) {
    structure::Inference found;
    found.headerSize = t.header().size();
    return found;
  });
  WriteFileBytes(dir.file("s.txt"), structure::StructureText(s));
  const RepairOutcome outcome = RepairWithStructure(dir.file("s.txt"), dir.file("Goods.db"), dir.file("r.db"));
  std::vector<std::string> expected = ReadRecords(t.write(dir.file("orig.db")));
  const std::size_t perBlock = t.blockCapacity();
  expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(2 * perBlock),
                 expected.begin() + static_cast<std::ptrdiff_t>(3 * perBlock));
  EXPECT_EQ(ReadRecords(dir.file("r.db")), expected);
  ASSERT_EQ(outcome.salvage.blocksRejected(), 1u);
  ASSERT_FALSE(outcome.salvage.entries.empty());
  EXPECT_EQ(outcome.salvage.entries[0].offset, image.blockOffset(3));
  EXPECT_NE(outcome.message.find("ВНИМАНИЕ!"), std::string::npos);
}

// Without a structure file: the inference's structure; names that did not
// survive are made up, and the message says how to get them back.
TEST(RepairRebuiltTest, InferredStructureWithoutNamesNamesTheFieldsAndSaysSo) {
  TempDir dir;
  const TableFixture t = Levelled(12, 2, 1);
  WriteFileBytes(dir.file("Goods.db"), ZeroedHeader(t));
  InferenceStandIn standIn([&](const std::string& path) {
    EXPECT_EQ(path, dir.file("Goods.db"));
    structure::Inference found;
    TableStructure s = format::StructureOf(HeaderOf(t.bytes()));
    for (auto& f : s.fields) f.name.clear();
    s.tableName.clear();
    found.structure = s;
    found.headerSize = t.header().size();
    found.namesRecovered = false;
    return found;
  });
  const std::string result = dir.file("GoodsRes.db");
  const std::string message = Repair(dir.file("Goods.db"), "", result);
  EXPECT_EQ(message,
            "Восстановление завершено! Создан файл:\r\n" + result +
                "\r\nСтруктура таблицы восстановлена по поврежденному файлу: полей\u00A0—\u00A04, имена полей не "
                "сохранились (поля названы Field1–Field4).\r\n"
                "Поместите восстановленный\r\nфайл в рабочий каталог под именем Goods.db!\r\n"
                "Удалите из этого каталога старые файлы Goods.px и Goods.val\r\n"
                "Они будут созданы автоматически при следующем запуске Тарвел\r\n"
                "Если Тарвел не примет файл с такими именами полей, перенесите записи в опустошенную таблицу "
                "той же структуры запросом INSERT INTO \"Goods.db\" SELECT * FROM \"GoodsRes.db\": поля "
                "переносятся по порядку, а не по именам.");
  EXPECT_EQ(ReadRecords(result), ReadRecords(t.write(dir.file("orig.db"))));
  const format::TableHeader h = HeaderOf(ReadFileBytes(result));
  EXPECT_EQ(h.fields[0].name, "Field1");
  EXPECT_EQ(h.fields[3].name, "Field4");
  EXPECT_EQ(h.tableName, "GoodsRes.db");
}

TEST(RepairRebuiltTest, InferredStructureWithItsNamesSaysTheyWereRecovered) {
  TempDir dir;
  const TableFixture t = testing::Customers();
  t.write(dir.file("Goods.db"));
  WriteFileBytes(dir.file("Goods.db"), ZeroedHeader(t));
  InferenceStandIn standIn([&](const std::string&) {
    structure::Inference found;
    found.structure = format::StructureOf(HeaderOf(t.bytes()));
    found.headerSize = t.header().size();
    found.namesRecovered = true;
    return found;
  });
  const RepairOutcome outcome = RepairWithoutIntact(dir.file("Goods.db"), dir.file("r.db"));
  EXPECT_NE(outcome.message.find("\r\nСтруктура таблицы восстановлена по поврежденному файлу: полей\u00A0—\u00A03, имена "
                                 "полей восстановлены.\r\n"),
            std::string::npos)
      << outcome.message;
  EXPECT_NE(outcome.message.find("переименуйте вместе с ним в Goods.MB"), std::string::npos);
  EXPECT_EQ(outcome.message.find("INSERT INTO"), std::string::npos);
  EXPECT_EQ(ReadRecords(dir.file("r.db")), ReadRecords(t.write(dir.file("orig.db"))));
}

// Choices the bytes leave open are told; doubts about what the result may
// lack are told as a loss, with the warning icon.
TEST(RepairRebuiltTest, TheInferencesChoicesAndDoubtsAreTold) {
  TempDir dir;
  const TableFixture t = Levelled(12, 2, 0);
  WriteFileBytes(dir.file("Goods.db"), ZeroedHeader(t));
  InferenceStandIn standIn([&](const std::string&) {
    structure::Inference found;
    found.structure = format::StructureOf(HeaderOf(t.bytes()));
    found.headerSize = t.header().size();
    found.namesRecovered = true;
    found.choices = {"поле 3: число (N); по байтам не отличить от денежного ($), значения те же"};
    found.doubts = {"поле 1 (текст, 12 символов): самый длинный текст в нём — 8 символов; если за ним были поля, "
                    "пустые во всех записях, в результате их нет"};
    return found;
  });
  const RepairOutcome outcome = RepairWithoutIntact(dir.file("Goods.db"), dir.file("r.db"));
  const std::string& message = outcome.message;
  EXPECT_NE(message.find("имена полей восстановлены.\r\nЧто по файлу не отличить, выбрано так (значения записей от "
                         "этого не зависят):\r\nполе 3: число (N); по байтам не отличить от денежного ($), значения "
                         "те же.\r\n"),
            std::string::npos)
      << message;
  // A doubt is a loss: told before what to do with the result.
  EXPECT_NE(message.find("те же.\r\nВНИМАНИЕ! поле 1 (текст, 12 символов): самый длинный текст в нём — 8 символов; "
                         "если за ним были поля, пустые во всех записях, в результате их нет.\r\n"
                         "Поместите восстановленный\r\n"),
            std::string::npos)
      << message;
  // Every record came back, but under a structure in doubt: the box warns.
  EXPECT_EQ(outcome.salvage.lostSomething(), false);
  EXPECT_EQ(outcome.result(), RepairResult::kDoubtful);
}

// Refusals: the message, and nothing written at all.
struct Refusal {
  const char* what;
  std::function<std::string()> damaged;      // the damaged file's bytes
  std::function<std::string()> structure;    // the structure file's text; nullptr: inferred
  std::function<structure::Inference()> inferred;
  const char* starts;                        // the message's start
  const char* holds;                         // and a part of it
};

TableFixture Plain() { return testing::PatternTable(200); }

std::string TextOf(const TableFixture& t) {
  return structure::StructureText(format::StructureOf(HeaderOf(t.bytes())));
}

structure::Inference InferredAs(const TableFixture& t) {
  structure::Inference found;
  found.structure = format::StructureOf(HeaderOf(t.bytes()));
  found.headerSize = t.header().size();
  return found;
}

std::string WithFieldSize(const TableFixture& t, std::uint8_t size) {
  TableStructure s = format::StructureOf(HeaderOf(t.bytes()));
  s.fields[0].size = size;
  return structure::StructureText(s);
}

std::string WithBlockKb(const TableFixture& t, std::uint8_t kb) {
  TableStructure s = format::StructureOf(HeaderOf(t.bytes()));
  s.blockKb = kb;
  return structure::StructureText(s);
}

std::string EncryptedBytes() {
  std::string bytes = Plain().bytes();
  testing::PutLe32(bytes, 0x5C, 0x0A25E09A);  // the header still says so
  std::fill(bytes.begin() + 0x800, bytes.end(), '\x5A');
  return bytes;
}

std::string EmptyTable() {
  TableFixture t = Plain();
  t.blocks.clear();
  t.blocks.emplace_back();  // one block, no record
  std::string bytes = t.bytes();
  std::fill(bytes.begin(), bytes.begin() + 300, '\0');
  return bytes;
}

const Refusal kRefusals[] = {
    {"a record size other than the blocks'", [] { return ZeroedHeader(Plain()); }, [] { return WithFieldSize(Plain(), 21); },
     nullptr, "ОШИБКА! Структура из файла \"", "не подходит к поврежденной таблице: ни один из 3 проверенных блоков не читается с такой структурой"},
    {"a block size twice the blocks'", [] { return ZeroedHeader(Plain()); }, [] { return WithBlockKb(Plain(), 4); },
     nullptr, "ОШИБКА! Структура из файла \"", "ссылки блоков друг на друга не сходятся с размером блока 4096 байт"},
    {"a block size half the blocks'", [] { return ZeroedHeader(Plain()); }, [] { return WithBlockKb(Plain(), 1); },
     nullptr, "ОШИБКА! Структура из файла \"", "не подходит к поврежденной таблице"},
    {"no table at all, structure given", [] { return std::string(10000, 'x'); }, [] { return TextOf(Plain()); },
     nullptr, "ОШИБКА! Структура из файла \"", "ни один из 4 проверенных блоков не читается с такой структурой"},
    {"no table at all, inferred", [] { return std::string(10000, 'x'); }, nullptr,
     [] {
       structure::Inference none;
       none.undetermined = {"в файле нет блоков таблицы Paradox"};
       return none;
     },
     "ОШИБКА! Структуру таблицы не удалось определить по поврежденному файлу. Не определено:\r\nв файле нет блоков таблицы Paradox\r\n",
     "Укажите неповрежденную таблицу той же структуры!"},
    {"a file of one block", [] { return std::string(2048, '\0'); }, [] { return TextOf(Plain()); }, nullptr,
     "ОШИБКА! В поврежденном файле нет ни одного блока данных: восстанавливать нечего.", ""},
    {"a file of one block, inferred", [] { return std::string(2048, '\0'); }, nullptr, [] { return InferredAs(Plain()); },
     "ОШИБКА! В поврежденном файле нет ни одного блока данных: восстанавливать нечего.", ""},
    {"a table with no records", [] { return EmptyTable(); }, [] { return TextOf(Plain()); }, nullptr,
     "ОШИБКА! В поврежденной таблице нет ни одной записи: восстанавливать нечего.", ""},
    {"a table with no records, inferred", [] { return EmptyTable(); }, nullptr, [] { return InferredAs(Plain()); },
     "ОШИБКА! В поврежденной таблице нет ни одной записи: восстанавливать нечего.", ""},
    {"an encrypted table", [] { return EncryptedBytes(); }, [] { return TextOf(Plain()); }, nullptr,
     "ОШИБКА! Поврежденная таблица зашифрована (защищена паролем)", ""},
    {"an encrypted table, inferred", [] { return EncryptedBytes(); }, nullptr, [] { return InferredAs(Plain()); },
     "ОШИБКА! Поврежденная таблица зашифрована (защищена паролем)", ""},
    {"what the inference leaves open", [] { return ZeroedHeader(Plain()); }, nullptr,
     [] {
       structure::Inference open;
       open.undetermined = {"поля 5–6: одно текстовое поле из 20 символов или два по 10", "поле 7: дата или целое"};
       return open;
     },
     "ОШИБКА! Структуру таблицы не удалось определить по поврежденному файлу. Не определено:\r\nполя 5–6: одно "
     "текстовое поле из 20 символов или два по 10\r\nполе 7: дата или целое\r\nУкажите неповрежденную таблицу той же "
     "структуры!",
     ""},
    {"a structure file with a mistake", [] { return ZeroedHeader(Plain()); },
     [] { return std::string("version 12\nblock size 2048\nsort order 1 \"x\"\ncode page 1252\nfield \"A\" Q\n"); },
     nullptr, "ОШИБКА в файле структуры \"", "\", строка 5: неизвестный тип поля \"Q\""},
};

TEST(RepairRebuiltTest, RefusesWithTheReasonAndWritesNothing) {
  for (const Refusal& c : kRefusals) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFileBytes(dir.file("Goods.db"), c.damaged());
    std::string structureFile;
    if (c.structure) {
      structureFile = dir.file("s.txt");
      WriteFileBytes(structureFile, c.structure());
    }
    std::optional<InferenceStandIn> standIn;
    if (c.inferred) standIn.emplace([&c](const std::string&) { return c.inferred(); });
    const std::vector<std::string> before = FolderListing(dir.path());
    const FileSnapshot damaged = FileSnapshot::Of(dir.file("Goods.db"));
    try {
      if (structureFile.empty()) {
        RepairWithoutIntact(dir.file("Goods.db"), dir.file("r.db"));
      } else {
        RepairWithStructure(structureFile, dir.file("Goods.db"), dir.file("r.db"));
      }
      ADD_FAILURE() << "repaired";
    } catch (const Error& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind(c.starts, 0), 0u) << message;
      EXPECT_NE(message.find(c.holds), std::string::npos) << message;
    }
    EXPECT_EQ(FolderListing(dir.path()), before);
    EXPECT_TRUE(FileSnapshot::Of(dir.file("Goods.db")) == damaged);
  }
}

// The same bad input before the real inference: each refused in words that
// say why, and nothing written. An encrypted table whose header still says
// so is told as encrypted; one whose first bytes are gone holds no block
// the inference can read, and it says that.
TEST(RepairRebuiltTest, TheRealInferenceRefusesBadInputAndWritesNothing) {
  const struct {
    const char* what;
    std::function<std::string()> damaged;
    const char* holds;
  } cases[] = {
      {"an empty file", [] { return std::string(); }, "Не определено:\r\nфайл пуст\r\n"},
      {"no table at all", [] { return std::string(10000, 'x'); },
       "в файле не найдено блоков данных таблицы Paradox: это не таблица, она зашифрована или повреждена целиком"},
      {"a file of one block", [] { return std::string(2048, '\0'); },
       "файл слишком короток (2048 байт): в нём не больше одного блока, и ни заголовок, ни блок с записями за "
       "ним не читаются"},
      {"a table with no records", [] { return EmptyTable(); },
       "ОШИБКА! В поврежденной таблице нет ни одной записи: восстанавливать нечего."},
      {"a table of its header only",
       [] {
         TableFixture t = Plain();
         t.blocks.clear();
         return t.bytes();
       },
       "ОШИБКА! В поврежденной таблице нет ни одной записи: восстанавливать нечего."},
      {"an encrypted table", [] { return EncryptedBytes(); },
       "ОШИБКА! Поврежденная таблица зашифрована (защищена паролем)"},
      {"an encrypted table, its first 300 bytes zeroed",
       [] {
         std::string bytes = EncryptedBytes();
         std::fill(bytes.begin(), bytes.begin() + 300, '\0');
         return bytes;
       },
       "в файле не найдено блоков данных таблицы Paradox: это не таблица, она зашифрована или повреждена целиком"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFileBytes(dir.file("Goods.db"), c.damaged());
    const std::vector<std::string> before = FolderListing(dir.path());
    const FileSnapshot damaged = FileSnapshot::Of(dir.file("Goods.db"));
    try {
      RepairWithoutIntact(dir.file("Goods.db"), dir.file("r.db"));
      ADD_FAILURE() << "repaired";
    } catch (const Error& e) {
      const std::string message = e.what();
      EXPECT_EQ(message.rfind("ОШИБКА!", 0), 0u) << message;
      EXPECT_NE(message.find(c.holds), std::string::npos) << message;
    }
    EXPECT_EQ(FolderListing(dir.path()), before);
    EXPECT_TRUE(FileSnapshot::Of(dir.file("Goods.db")) == damaged);
  }
}

// A key field damaged into a non-zero value does not make a table of
// readable blocks an encrypted one.
TEST(RepairRebuiltTest, AKeyFieldDamagedIntoAKeyIsNoEncryption) {
  TempDir dir;
  std::string bytes = Plain().bytes();
  testing::PutLe32(bytes, 0x5C, 0x0A25E09A);
  std::fill(bytes.begin(), bytes.begin() + 0x50, '\0');
  bytes[0x04] = 2;      // what is left still looks like a table's header
  bytes[0x05] = 2;
  bytes[0x39] = 12;
  bytes[0x00] = 24;
  bytes[0x02] = 0;
  bytes[0x03] = 8;
  WriteFileBytes(dir.file("Goods.db"), bytes);
  WriteFileBytes(dir.file("s.txt"), TextOf(Plain()));
  RepairWithStructure(dir.file("s.txt"), dir.file("Goods.db"), dir.file("r.db"));
  EXPECT_EQ(ReadRecords(dir.file("r.db")), ReadRecords(Plain().write(dir.file("orig.db"))));
}

TEST(RepairRebuiltTest, TheStructureFileIsNeverTheResult) {
  TempDir dir;
  WriteFileBytes(dir.file("Goods.db"), ZeroedHeader(Plain()));
  WriteFileBytes(dir.file("s.db"), TextOf(Plain()));
  try {
    RepairWithStructure(dir.file("s.db"), dir.file("Goods.db"), dir.file("s.db"));
    ADD_FAILURE() << "repaired";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Задано неуникальное имя восстановленного файла!");
  }
  EXPECT_EQ(ReadFileBytes(dir.file("s.db")), TextOf(Plain()));
}

// Every record of a table as the dump gives it, sorted: a table rebuilt
// without its key gives them in the file's order.
std::vector<std::string> SortedRecordLines(const std::string& table) {
  engine::TableReader reader(table);
  engine::RecordView record;
  std::vector<std::string> lines;
  while (reader.next(&record)) lines.push_back(cli::DumpRecordLine(reader, record.bytes));
  std::sort(lines.begin(), lines.end());
  return lines;
}

// The promise on every real table and each header damage: a repair without
// an intact table that reports a whole, sound copy gives back the
// original's records, value for value; anything less it refuses or tells.
TEST(RepairRebuiltOnSamples, NeverGivesOtherRecordsWithoutSayingSo) {
  GOODSFIX_REQUIRE_SAMPLES();
  const std::string root = testing::SamplesDir();
  std::size_t whole = 0;
  for (const std::string& name : testing::SampleTables()) {
    const std::string table = root + "/" + name;
    std::optional<std::vector<std::string>> original;
    try {
      original = SortedRecordLines(table);
    } catch (const std::exception&) {
      // An encrypted table our engine does not read: judged by its repair's
      // refusal alone.
    }
    for (const testing::HeaderDamage damage : testing::kHeaderDamages) {
      SCOPED_TRACE(name + ", " + testing::HeaderDamageName(damage));
      TempDir dir;
      bool blocksHit = false;
      std::string damaged;
      try {
        damaged = testing::CopyDamagedFamily(table, dir.path(), damage, 22, &blocksHit);
      } catch (const std::exception&) {
        continue;  // no header to damage
      }
      std::filesystem::create_directories(dir.file("out"));
      const std::string result = dir.file("out") + "/result.db";
      RepairOutcome outcome;
      try {
        outcome = RepairWithoutIntact(damaged, result);
      } catch (const Error&) {
        continue;  // refused, with its reason
      }
      if (outcome.result() != RepairResult::kWhole) continue;  // told
      ASSERT_TRUE(original.has_value()) << "a table our engine cannot read came back whole";
      EXPECT_EQ(SortedRecordLines(result), *original) << outcome.message;
      ++whole;
    }
  }
  EXPECT_GT(whole, 0u);
}

// Bytes that look like a cipher's: every value about as often.
std::string Noise(std::size_t n, unsigned seed) {
  std::string bytes(n, '\0');
  unsigned x = seed;
  for (char& c : bytes) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 16);
  }
  return bytes;
}

// A .MB as an encrypted table's: its header block a first part of its own,
// then one 256-byte pattern of varied bytes, repeated; blocks of noise after.
std::string EncryptedBlobFile() {
  std::string mb = Noise(256, 1);
  for (int i = 1; i < 16; ++i) mb += Noise(256, 2);
  return mb + Noise(8192, 3);
}

std::string PlainBlobFile() {
  std::string mb(4096, '\0');
  mb[1] = 1;
  return mb;
}

// An encrypted table whose header is gone entirely is told as encrypted
// where its .MB shows it (the .MB of an encrypted table is encrypted too),
// with or without a structure file; without that evidence the refusal
// keeps saying it may be no table, encrypted or damaged whole.
TEST(RepairRebuiltTest, AnEncryptedTableWithoutItsHeaderIsToldSoWhereItsBlobFileShowsIt) {
  const std::string encrypted =
      "ОШИБКА! Поврежденная таблица зашифрована (защищена паролем): это видно по ее файлу .MB. Заголовок "
      "таблицы поврежден, а зашифрованную таблицу без ее заголовка восстановить нельзя.";
  const std::string unknown =
      "в файле не найдено блоков данных таблицы Paradox: это не таблица, она зашифрована или повреждена целиком";
  const std::string samples = testing::SamplesDir();
  const std::string folder = samples + "/paradoxdriver/encrypt/";
  const struct {
    const char* what;
    std::function<std::string()> table;
    std::function<std::string()> blobs;  // none: no .MB
    bool structureFile;
    std::string says;
    bool sample;
  } cases[] = {
      {"an encrypted .MB", [] { return EncryptedBytes(); }, EncryptedBlobFile, false, encrypted, false},
      {"an encrypted .MB, structure given", [] { return EncryptedBytes(); }, EncryptedBlobFile, true, encrypted, false},
      {"no .MB", [] { return EncryptedBytes(); }, nullptr, false, unknown, false},
      {"a .MB of noise", [] { return EncryptedBytes(); }, [] { return Noise(8192, 4); }, false, unknown, false},
      {"a .MB of its own", [] { return EncryptedBytes(); }, PlainBlobFile, false, unknown, false},
      {"encryptedmemo.db", [&] { return ReadFileBytes(folder + "encryptedmemo.db"); },
       [&] { return ReadFileBytes(folder + "encryptedmemo.mb"); }, false, encrypted, true},
      {"encrypted.db", [&] { return ReadFileBytes(folder + "encrypted.db"); }, nullptr, false, unknown, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.sample && samples.empty()) {
      std::printf("no sample tables: %s not tried (set GOODSFIX_SAMPLES)\n", c.what);
      continue;
    }
    TempDir dir;
    std::string table = c.table();
    std::fill(table.begin(), table.begin() + 300, '\0');
    WriteFileBytes(dir.file("Goods.db"), table);
    if (c.blobs) WriteFileBytes(dir.file("Goods.mb"), c.blobs());
    // A structure that reads none of the blocks: the structure a table
    // with its .MB might have.
    if (c.structureFile) WriteFileBytes(dir.file("s.txt"), TextOf(Plain()));
    const std::vector<std::string> before = FolderListing(dir.path());
    try {
      if (c.structureFile)
        RepairWithStructure(dir.file("s.txt"), dir.file("Goods.db"), dir.file("r.db"));
      else
        RepairWithoutIntact(dir.file("Goods.db"), dir.file("r.db"));
      ADD_FAILURE() << "repaired";
    } catch (const Error& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(c.says), std::string::npos) << message;
      if (c.says == encrypted) {
        EXPECT_EQ(message, encrypted);
      }
    }
    EXPECT_EQ(FolderListing(dir.path()), before);
  }
}

}  // namespace
}  // namespace goodsfix
