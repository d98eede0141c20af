// The repair where only Windows decides: files held without sharing, names
// that differ only in letter case, and paths in code page 1251.
#ifdef _WIN32

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/windows_api.h"

#include "platform/files.h"
#include "platform/paths.h"
#include "tables/error.h"
#include "tables/format/file_names.h"
#include "tables/repair.h"
#include "tables/working_copy.h"
#include "tests/support/file_snapshot.h"
#include "tests/support/repair_message.h"
#include "tests/support/table_fixture.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace goodsfix {
namespace {

using platform::File;
using platform::FileExists;
using platform::OpenMode;
using platform::Sharing;
using testing::ReadFileBytes;
using testing::RepairError;
using testing::TempDir;
using testing::WriteFileBytes;

TEST(RepairWin32Test, SamePathAsDamagedAndIntactFailsOnTheSharingViolation) {
  TempDir dir;
  const std::string table = dir.file("Goods.db");
  const std::string result = dir.file("GoodsRes.db");
  WriteFileBytes(table, testing::PatternTable().bytes());
  const std::string before = ReadFileBytes(table);

  EXPECT_EQ(RepairError(table, table, result),
            "Cannot open file \"" + table + "\". " +
                platform::SystemErrorText(ERROR_SHARING_VIOLATION) +
                "\r\nПоврежденный и НЕ поврежденный файлы — один и тот же файл. "
                "Укажите другой НЕ поврежденный файл.");
  EXPECT_FALSE(platform::SystemErrorText(ERROR_SHARING_VIOLATION).empty());
  EXPECT_FALSE(FileExists(result));
  EXPECT_FALSE(FileExists(WorkingPath(result)));
  // The damaged file was closed again, and only read.
  EXPECT_NO_THROW(File::Open(table, OpenMode::kRead, Sharing::kExclusive));
  EXPECT_EQ(ReadFileBytes(table), before);
}

TEST(RepairWin32Test, ResultDifferingOnlyInLetterCaseIsRefusedByTheNameCheck) {
  TempDir dir;
  const std::string damaged = dir.file("Goods.db");
  const std::string intact = dir.file("Office.db");
  WriteFileBytes(damaged, testing::PatternTable().bytes());
  WriteFileBytes(intact, testing::PatternTable().bytes());
  const testing::FileSnapshot before = testing::FileSnapshot::Of(intact);
  const char kNotUnique[] = "Задано неуникальное имя восстановленного файла!";

  for (const std::string& result :
       {dir.file("OFFICE.DB"), dir.file("office.db"), dir.file("GOODS.db")}) {
    EXPECT_EQ(RepairError(damaged, intact, result), kNotUnique) << result;
    EXPECT_FALSE(FileExists(WorkingPath(result))) << result;
  }
  EXPECT_TRUE(testing::FileSnapshot::Of(intact) == before);
  EXPECT_EQ(testing::FolderListing(dir.path()),
            (std::vector<std::string>{"Goods.db", "Office.db"}));
}

// The files in a folder, counted through the ANSI functions (the C++ file
// system library would read the 1251 name as UTF-8).
int FilesIn(const std::string& folder) {
  WIN32_FIND_DATAA entry;
  HANDLE search = ::FindFirstFileA((folder + "\\*").c_str(), &entry);
  if (search == INVALID_HANDLE_VALUE) return -1;
  int files = 0;
  do {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
  } while (::FindNextFileA(search, &entry));
  ::FindClose(search);
  return files;
}

// "Товары" and "Восстановление" in code page 1251.
const char kGoodsFolder[] = "\xD2\xEE\xE2\xE0\xF0\xFB";
const char kResultName[] = "\xC2\xEE\xF1\xF1\xF2\xE0\xED\xEE\xE2\xEB\xE5\xED\xE8\xE5.db";

TEST(RepairWin32Test, CyrillicPathsGoThroughTheWholeRepair) {
  GOODSFIX_REQUIRE_SAMPLES();
  if (::GetACP() != 1251) {
    GTEST_SKIP() << "ANSI code page is " << ::GetACP()
                 << ", not 1251: run under tools/wine.sh, which sets up the Russian locale";
  }
  TempDir dir;
  const std::string folder = dir.file(kGoodsFolder);
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  const std::string intact =
      dir.copy(testing::SamplesDir() + "\\delphi-db-samples\\country.db", "intact.db");
  const std::string damaged = folder + "\\Goods.db";
  std::string bytes = ReadFileBytes(intact);
  bytes.replace(0, 300, std::string(300, '\x5A'));
  WriteFileBytes(damaged, bytes);
  const std::string result = folder + "\\" + kResultName;

  std::string message;
  try {
    message = Repair(damaged, intact, result);
  } catch (const Error& e) {
    FAIL() << e.what();
  }
  EXPECT_EQ(message.rfind("Восстановление завершено! Создан файл:\r\n" + result + "\r\n", 0), 0u)
      << message;
  EXPECT_TRUE(FileExists(result));
  EXPECT_FALSE(FileExists(WorkingPath(result)));
  EXPECT_EQ(FilesIn(folder), 2);  // the damaged table and the result
}

// A short (8.3) name reaches the same file as its long name, and no listing
// of the folder under one shows the other: the name check compares the files
// themselves. Any family file of either table named as the result by its
// short name, or a table named by its short name and its companion by the
// long one, is refused, and nothing is touched.
std::string ShortName(const std::string& path) {
  char buffer[MAX_PATH + 1];
  const DWORD length = ::GetShortPathNameA(path.c_str(), buffer, MAX_PATH + 1);
  return length > 0 && length <= MAX_PATH ? std::string(buffer, length) : std::string();
}

TEST(RepairWin32Test, ShortNamesOfFamilyFilesAreRefusedByTheNameCheck) {
  const char kNotUnique[] = "Задано неуникальное имя восстановленного файла!";
  // "ТоварыМагазина" in code page 1251, where the system spells it.
  const std::string cyrillic = "\xD2\xEE\xE2\xE0\xF0\xFB\xCC\xE0\xE3\xE0\xE7\xE8\xED\xE0";
  std::vector<std::string> bases = {"GoodsIntactTable"};
  if (::GetACP() == 1251) bases.push_back(cyrillic);
  for (const std::string& base : bases) {
    SCOPED_TRACE(base);
    TempDir dir;
    const std::string damaged = dir.file("GoodsDamagedTable.db");
    const std::string intact = dir.file(base + ".db");
    for (const std::string& table : {damaged, intact}) {
      WriteFileBytes(table, testing::PatternTable().bytes());
      WriteFileBytes(format::BasePath(table) + ".PX", "primary index");
      WriteFileBytes(format::BasePath(table) + ".MB", "blob file");
    }
    const std::string damagedPx = format::BasePath(damaged) + ".PX";
    const std::string intactPx = format::BasePath(intact) + ".PX";
    const std::string intactMb = format::BasePath(intact) + ".MB";
    const std::string shortIntactPx = ShortName(intactPx);
    if (shortIntactPx.empty() || platform::NamePart(shortIntactPx) == platform::NamePart(intactPx)) {
      GTEST_SKIP() << "this file system keeps no short names";
    }
    std::vector<std::string> before;
    const std::vector<std::string> files = {damaged, intact, damagedPx, intactPx, intactMb};
    for (const std::string& file : files) before.push_back(ReadFileBytes(file));
    const struct {
      std::string damaged, intact, result;
    } cases[] = {
        {damaged, intact, shortIntactPx},
        {damaged, intact, ShortName(damagedPx)},
        {damaged, intact, ShortName(intactMb)},
        {ShortName(damaged), intact, damagedPx},
        {damaged, ShortName(intact), intactPx},
        {damaged, ShortName(intact), intactMb},
        {ShortName(damaged), ShortName(intact), shortIntactPx},
    };
    for (const auto& c : cases) {
      ASSERT_FALSE(c.damaged.empty() || c.intact.empty() || c.result.empty());
      EXPECT_EQ(RepairError(c.damaged, c.intact, c.result), kNotUnique)
          << c.damaged << " " << c.intact << " " << c.result;
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
      EXPECT_EQ(ReadFileBytes(files[i]), before[i]) << files[i];
    }
    EXPECT_EQ(FilesIn(dir.path()), 6);  // nothing created, nothing deleted
  }
}

}  // namespace
}  // namespace goodsfix

#endif  // _WIN32
