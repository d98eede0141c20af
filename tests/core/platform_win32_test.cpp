// What only Windows does: opens without sharing, letter case that does not
// tell files apart, the system's absolute paths, the private-profile
// functions and their Windows directory, ANSI (code page 1251) file names.
#ifdef _WIN32

#include <gtest/gtest.h>

#include "platform/win32/windows_api.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/profile.h"
#include "tests/support/samples.h"
#include "tests/support/temp_dir.h"

namespace goodsfix::platform {
namespace {

using goodsfix::testing::ReadFileBytes;
using goodsfix::testing::TempDir;
using goodsfix::testing::WriteFileBytes;

std::string Upper(std::string text) {
  // The lambda takes unsigned char because toupper is undefined for negative values, which bytes
  // from 0x80 up would be as plain char.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

TEST(PlatformWin32Test, ExclusiveOpenFailsOthersWithSharingViolation) {
  TempDir dir;
  const std::string path = dir.file("t.db");
  WriteFileBytes(path, "abc");
  // Has to stay open through the whole loop, since each attempt is meant to run into this handle.
  File holder = File::Open(path, OpenMode::kRead, Sharing::kExclusive);
  // A holder that shares nothing blocks even those who would share themselves.
  for (Sharing sharing : {Sharing::kShared, Sharing::kExclusive}) {
    try {
      File::Open(path, OpenMode::kRead, sharing);
      // Unlike FAIL(), this does not return, so the second sharing mode is still tried.
      ADD_FAILURE() << "a second open of a file held without sharing succeeded";
    } catch (const SystemError& e) {
      EXPECT_EQ(e.code(), ERROR_SHARING_VIOLATION);
      EXPECT_FALSE(e.systemText().empty());
    }
  }
}

// The reverse of the test above: the newcomer refuses to share, and the existing reader makes that
// impossible.
TEST(PlatformWin32Test, ExclusiveOpenFailsWhileAnotherHoldsTheFileShared) {
  TempDir dir;
  const std::string path = dir.file("t.db");
  WriteFileBytes(path, "abc");
  File reader = File::Open(path, OpenMode::kRead, Sharing::kShared);
  EXPECT_THROW(File::Open(path, OpenMode::kRead, Sharing::kExclusive), SystemError);
}

TEST(PlatformWin32Test, SameFileIgnoresLetterCase) {
  TempDir dir;
  WriteFileBytes(dir.file("Goods.db"), "1");
  // Upper changes the folders of the path as well as the file name.
  EXPECT_TRUE(SameFile(dir.file("Goods.db"), Upper(dir.file("Goods.db"))));
  EXPECT_TRUE(SameFile(dir.file("Goods.db"), dir.file("goods.DB")));
  WriteFileBytes(dir.file("GoodsRes.db"), "1");
  // A name that merely begins the same way must not match.
  EXPECT_FALSE(SameFile(dir.file("Goods.db"), dir.file("GoodsRes.db")));
}

// Files that do not exist cannot be opened and compared by identity, so the answer must come from
// the completed paths, with ".." resolved and letter case ignored.
TEST(PlatformWin32Test, SameFileForFilesStillToBeCreated) {
  TempDir dir;
  ASSERT_TRUE(::CreateDirectoryA(dir.file("sub").c_str(), nullptr));
  EXPECT_TRUE(SameFile(dir.file("new.db"), dir.file("sub\\..\\NEW.DB")));
  EXPECT_FALSE(SameFile(dir.file("new.db"), dir.file("sub\\new.db")));
  EXPECT_FALSE(SameFile(dir.file("new.db"), dir.file("other.db")));
  WriteFileBytes(dir.file("old.db"), "1");
  // One file exists and the other does not, so they cannot be the same.
  EXPECT_FALSE(SameFile(dir.file("old.db"), dir.file("new.db")));
}

TEST(PlatformWin32Test, SameFileSeesThroughAFileHeldWithoutSharing) {
  TempDir dir;
  WriteFileBytes(dir.file("a.db"), "1");
  File holder = File::Open(dir.file("a.db"), OpenMode::kRead, Sharing::kExclusive);
  // The file cannot be opened for reading while it is held, yet SameFile must still answer. The
  // different letter case keeps plain text equality from deciding.
  EXPECT_TRUE(SameFile(dir.file("a.db"), dir.file("A.DB")));
}

TEST(PlatformWin32Test, AbsolutePathCompletesAgainstTheCurrentDirectory) {
  char current[MAX_PATH];
  // On success the returned length excludes the terminating NUL, so it can size the string
  // directly.
  const DWORD length = ::GetCurrentDirectoryA(MAX_PATH, current);
  ASSERT_GT(length, 0u);
  std::string base(current, length);
  // A drive root such as "C:\" already ends in a backslash, while other folders do not.
  if (base.back() != '\\') base += '\\';
  EXPECT_EQ(AbsolutePath("GoodsRes.db"), base + "GoodsRes.db");
  EXPECT_EQ(AbsolutePath("x\\y.db"), base + "x\\y.db");
  // An absolute path comes back unchanged, including the lower-case drive letter.
  EXPECT_EQ(AbsolutePath("c:\\KVOR\\DB\\Goods.db"), "c:\\KVOR\\DB\\Goods.db");
}

TEST(PlatformWin32Test, SystemErrorTextIsTrimmedAndEmptyForUnknownCodes) {
  for (int code : {ERROR_FILE_NOT_FOUND, ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED}) {
    const std::string text = SystemErrorText(code);
    ASSERT_FALSE(text.empty()) << code;
    EXPECT_NE(text.back(), '.') << code;
    EXPECT_GT(static_cast<unsigned char>(text.back()), 32) << code;
  }
  // A code without a system message gives an empty text, not an error.
  EXPECT_EQ(SystemErrorText(0x7ABCDEF), "");
}

TEST(PlatformWin32Test, DiskFullCodes) {
  // Windows has two codes for a full disk, and both must count; access denied below is the
  // counterexample.
  EXPECT_TRUE(SystemError(ERROR_DISK_FULL, "write", "x").diskFull());
  EXPECT_TRUE(SystemError(ERROR_HANDLE_DISK_FULL, "write", "x").diskFull());
  EXPECT_FALSE(SystemError(ERROR_ACCESS_DENIED, "write", "x").diskFull());
}

// On a synchronous Windows handle, a read or write at an explicit offset also moves the file
// position, so readAt and writeAt have to restore it.
TEST(PlatformWin32Test, PositionedReadsAndWritesKeepThePosition) {
  TempDir dir;
  File file = File::Open(dir.file("p"), OpenMode::kCreate);
  file.write("0123456789", 10);
  file.seek(2);
  char two[2];
  // The position stays at 2 after this, and also after the writeAt at 0, so the plain read below
  // gets "23".
  ASSERT_EQ(file.readAt(7, two, 2), 2u);
  EXPECT_EQ(std::string(two, 2), "78");
  file.writeAt(0, "ab", 2);
  ASSERT_EQ(file.read(two, 2), 2u);
  EXPECT_EQ(std::string(two, 2), "23");
  // The content is "ab23456789" by now, and its first five bytes remain.
  file.truncate(5);
  EXPECT_EQ(file.size(), 5u);
  file.close();
  EXPECT_EQ(ReadFileBytes(dir.file("p")), "ab234");
}

TEST(PlatformWin32Test, DeleteAndCopyReportTheSystemsCode) {
  TempDir dir;
  try {
    DeleteFile(dir.file("missing.db"));
    FAIL() << "deleting a missing file succeeded";
  } catch (const SystemError& e) {
    EXPECT_EQ(e.code(), ERROR_FILE_NOT_FOUND);
  }
  try {
    CopyFile(dir.file("missing.db"), dir.file("to.db"));
    FAIL() << "copying a missing file succeeded";
  } catch (const SystemError& e) {
    EXPECT_EQ(e.code(), ERROR_FILE_NOT_FOUND);
  }
  // A failed copy must not leave an empty target behind.
  EXPECT_FALSE(FileExists(dir.file("to.db")));
}

// The Windows copy function carries the read-only attribute over to the copy, where it would make
// the open for writing fail. The attribute has to be cleared on the copy, but not on the source.
TEST(PlatformWin32Test, CopyOfAReadOnlyFileCanBeWritten) {
  TempDir dir;
  WriteFileBytes(dir.file("intact.db"), "table");
  ASSERT_TRUE(::SetFileAttributesA(dir.file("intact.db").c_str(), FILE_ATTRIBUTE_READONLY));
  CopyFile(dir.file("intact.db"), dir.file("result.db"));
  EXPECT_NO_THROW(File::Open(dir.file("result.db"), OpenMode::kReadWrite, Sharing::kExclusive));
  EXPECT_EQ(ReadFileBytes(dir.file("result.db")), "table");
  EXPECT_TRUE(::GetFileAttributesA(dir.file("intact.db").c_str()) & FILE_ATTRIBUTE_READONLY);
}

// "Товары" in code page 1251.
const char kCyrillicName[] = "\xD2\xEE\xE2\xE0\xF0\xFB.db";

TEST(PlatformWin32Test, CyrillicFileNamesInTheAnsiCodePage) {
  // The names below are bytes of code page 1251, and under another ANSI code page they would stand
  // for other letters.
  if (::GetACP() != 1251) {
    GTEST_SKIP() << "ANSI code page is " << ::GetACP()
                 << ", not 1251: run under tools/wine.sh, which sets up the Russian locale";
  }
  TempDir dir;
  const std::string folder = dir.file("\xCF\xF0\xE8\xEC\xE5\xF0");  // "Пример"
  ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
  const std::string path = folder + "\\" + kCyrillicName;
  File created = File::Open(path, OpenMode::kCreate, Sharing::kExclusive);
  created.write("data", 4);
  created.close();
  EXPECT_TRUE(FileExists(path));
  // Capital and small letters here differ by 0x20 (D2 and F2), so case folding must know the code
  // page and not just ASCII.
  EXPECT_TRUE(SameFile(path, folder + "\\\xF2\xEE\xE2\xE0\xF0\xFB.DB"));  // "товары.DB"
  CopyFile(path, folder + "\\copy.db");
  EXPECT_EQ(ReadFileBytes(folder + "\\copy.db"), "data");
  EXPECT_EQ(AbsolutePath(path), path);
  // "Ч.db" and "ч.DB", neither of which exists yet.
  EXPECT_TRUE(SameFile(folder + "\\\xD7.db", folder + "\\\xF7.DB"));
  // The neighbouring letter, to show that folding does not merge different letters.
  EXPECT_FALSE(SameFile(folder + "\\\xD7.db", folder + "\\\xD8.db"));
  DeleteFile(path);
  EXPECT_FALSE(FileExists(path));
}

// The returned length excludes the NUL, as with the current directory.
std::string WindowsDirectory() {
  char buffer[MAX_PATH];
  const UINT length = ::GetWindowsDirectoryA(buffer, MAX_PATH);
  return std::string(buffer, length);
}

TEST(PlatformWin32Test, BareProfileNameLandsInTheWindowsDirectoryKeysInOrder) {
  // The process ID keeps runs at the same time from sharing one file in the Windows directory.
  const std::string name = "GFTEST" + std::to_string(::GetCurrentProcessId()) + ".INI";
  const std::string where = WindowsDirectory() + "\\" + name;
  // A file left by an aborted run would change the exact bytes compared below.
  DeleteFileQuietly(where);
  // The bare name stays as it is, and the profile functions themselves place it in the Windows
  // directory.
  EXPECT_EQ(ProfilePath(name), name);
  ASSERT_TRUE(WriteProfileString(name, "TForm1", "FormVersion", "0"));
  ASSERT_TRUE(WriteProfileString(name, "TForm1", "NormPos(1024x768)", "10,20,500,400"));
  ASSERT_TRUE(WriteProfileString(name, "TForm1", "NormPos", "10,20,500,400"));
  ASSERT_TRUE(WriteProfileString(name, "TForm1", "FilenameEdit1_FileName", "\"\"c:\\a b\\Goods.db\"\""));
  // Writing an existing key again must replace its value in place: FormVersion stays first and
  // appears once in the bytes below.
  ASSERT_TRUE(WriteProfileString(name, "TForm1", "FormVersion", "0"));
  std::string bytes;
  // Reading from the full path also proves where the file landed.
  ASSERT_NO_THROW(bytes = ReadFileBytes(where));
  EXPECT_EQ(bytes,
            "[TForm1]\r\nFormVersion=0\r\nNormPos(1024x768)=10,20,500,400\r\n"
            "NormPos=10,20,500,400\r\nFilenameEdit1_FileName=\"\"c:\\a b\\Goods.db\"\"\r\n");
  // Section and key are found regardless of letter case.
  EXPECT_EQ(ReadProfileString(name, "tform1", "normpos", "none"), "10,20,500,400");
  // Reading strips one pair of enclosing quotes. The value was written with two pairs, so one
  // survives.
  EXPECT_EQ(ReadProfileString(name, "TForm1", "FilenameEdit1_FileName", ""),
            "\"c:\\a b\\Goods.db\"");
  EXPECT_EQ(ReadProfileString(name, "TForm1", "Missing", "dflt"), "dflt");
  // The file lies outside any TempDir, so nothing else would remove it.
  DeleteFileQuietly(where);
}

}  // namespace
}  // namespace goodsfix::platform

#endif  // _WIN32
