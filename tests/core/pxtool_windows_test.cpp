// pxtool.exe as Windows users meet it: Russian text shows right in a
// console whatever its code page, and the console's settings stay as they
// were; a CSV written to a file is UTF-8 with a byte order mark, its text
// read in the system's ANSI code page where the header names the engine's
// default.
#ifdef _WIN32

#include "platform/win32/windows_api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/samples.h"
#include "tests/support/table_fixture.h"
#include "tests/support/temp_dir.h"

namespace goodsfix {
namespace {

using testing::ReadFileBytes;
using testing::TempDir;

// "Купить машину" in code page 1251, as a Russian Windows program stores it.
const char kCp1251Text[] = "\xCA\xF3\xEF\xE8\xF2\xFC \xEC\xE0\xF8\xE8\xED\xF3";

std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

std::wstring Wide(const std::string& text) {
  std::wstring wide(text.size(), L'\0');
  const int units = ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                                          wide.data(), static_cast<int>(wide.size()));
  wide.resize(static_cast<std::size_t>(units > 0 ? units : 0));
  return wide;
}

// A table of the engine's default driver (code page 1252) holding cp1251
// text, as Russian Windows programs write them.
std::string WriteRussianTable(const std::string& path) {
  testing::TableFixture table({{0x04, 4, "Id"}, {0x01, 20, "Name"}});
  table.codePage = 1252;
  table.addRecords({table.record({1, std::string(kCp1251Text)})});
  return table.write(path);
}

HANDLE Inheritable(HANDLE handle) {
  ::SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
  return handle;
}

// Runs pxtool.exe with args (each quoted; none holds a quote) writing to out
// and err; returns its exit code.
DWORD RunPxtool(const std::vector<std::string>& args, HANDLE out, HANDLE err) {
  const std::string program = testing::ProgramBesideTests("pxtool");
  if (program.empty()) {
    ADD_FAILURE() << "pxtool.exe is not built beside the tests";
    return 255;
  }
  std::string command = "\"" + program + "\"";
  for (const std::string& arg : args) command += " \"" + arg + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nullptr;
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION info{};
  if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &info)) {
    ADD_FAILURE() << "cannot start " << command << ": error " << ::GetLastError();
    return 255;
  }
  ::CloseHandle(info.hThread);
  DWORD code = 255;
  if (::WaitForSingleObject(info.hProcess, 120000) == WAIT_OBJECT_0) {
    ::GetExitCodeProcess(info.hProcess, &code);
  } else {
    ADD_FAILURE() << command << " did not end";
    ::TerminateProcess(info.hProcess, 255);
  }
  ::CloseHandle(info.hProcess);
  return code;
}

// A console of this test's own, in place of whatever the process had, set
// to the code pages a Russian Windows console starts with (OEM 866). The
// standard handles are given back at the end.
class OwnConsole {
 public:
  OwnConsole() {
    for (int i = 0; i < 3; ++i) saved_[i] = ::GetStdHandle(kStd[i]);
    ::FreeConsole();
    if (!::AllocConsole()) return;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    screen_ = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    if (screen_ == INVALID_HANDLE_VALUE) screen_ = nullptr;
  }
  ~OwnConsole() {
    if (screen_) ::CloseHandle(screen_);
    ::FreeConsole();
    for (int i = 0; i < 3; ++i) ::SetStdHandle(kStd[i], saved_[i]);
  }
  OwnConsole(const OwnConsole&) = delete;
  OwnConsole& operator=(const OwnConsole&) = delete;

  HANDLE screen() const { return screen_; }

  // Blanks the screen buffer and puts the cursor home.
  void clear() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ::GetConsoleScreenBufferInfo(screen_, &info);
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD written = 0;
    ::FillConsoleOutputCharacterW(screen_, L' ', cells, COORD{0, 0}, &written);
    ::SetConsoleCursorPosition(screen_, COORD{0, 0});
  }

  // What the screen buffer shows up to the cursor's line, read back through
  // the console's own API: one line per row, trailing blanks dropped.
  std::wstring text() const {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(screen_, &info)) return L"(no screen buffer)";
    const SHORT width = info.dwSize.X;
    const SHORT rows = static_cast<SHORT>(info.dwCursorPosition.Y + 1);
    std::vector<CHAR_INFO> cells(static_cast<std::size_t>(width) * static_cast<std::size_t>(rows));
    SMALL_RECT region{0, 0, static_cast<SHORT>(width - 1), static_cast<SHORT>(rows - 1)};
    if (!::ReadConsoleOutputW(screen_, cells.data(), COORD{width, rows}, COORD{0, 0}, &region))
      return L"(unreadable screen buffer)";
    std::wstring text;
    for (SHORT row = 0; row < rows; ++row) {
      std::wstring line;
      for (SHORT column = 0; column < width; ++column)
        line += cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) + column].Char.UnicodeChar;
      line.erase(line.find_last_not_of(L' ') + 1);
      text += line + L'\n';
    }
    return text;
  }

 private:
  static constexpr DWORD kStd[3] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  HANDLE saved_[3] = {};
  HANDLE screen_ = nullptr;
};

// Lines run together where the console wrapped a long one.
std::wstring Unwrapped(std::wstring text) {
  std::wstring joined;
  for (wchar_t c : text)
    if (c != L'\n') joined += c;
  return joined;
}

TEST(PxtoolConsoleTest, RussianTextShowsRightOnAnOemConsoleThatStaysAsItWas) {
  OwnConsole console;
  ASSERT_NE(console.screen(), nullptr) << "no console of our own: error " << ::GetLastError();
  ASSERT_TRUE(::SetConsoleOutputCP(866));
  ASSERT_TRUE(::SetConsoleCP(866));
  TempDir dir;
  const std::string table = WriteRussianTable(dir.file("Товары.db"));
  const std::string missing = dir.file("Нет такой.db");
  const struct {
    std::vector<std::string> args;
    std::wstring shown;  // found on the screen
  } cases[] = {
      {{"test", table}, L"Таблица открывается нормально!"},           // standard output
      {{"test", missing}, L"ОШИБКА! Файл не существует: " + Wide(missing)},  // standard error
      {{"dump", "--csv", table}, L"1,Купить машину"},                   // UTF-8 text
      {{"check", "--json", table}, L"Товары.db"},                       // UTF-8 JSON
      {{"info", table}, L"table name:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    console.clear();
    RunPxtool(c.args, console.screen(), console.screen());
    const std::wstring screen = console.text();
    EXPECT_NE(Unwrapped(screen).find(c.shown), std::wstring::npos) << "screen:\n" << screen;
    EXPECT_EQ(::GetConsoleOutputCP(), 866u) << "the console's output code page was changed";
    EXPECT_EQ(::GetConsoleCP(), 866u) << "the console's input code page was changed";
  }
}

// Output to a file or a pipe is bytes: a CSV in a file starts with the
// byte order mark Excel and Notepad need to read UTF-8, a pipe gets none,
// and the text of a table under the default driver's header is read in the
// system's ANSI code page.
TEST(PxtoolCsvFileTest, CsvInAFileIsUtf8WithAByteOrderMarkReadInTheAnsiCodePage) {
  if (::GetACP() != 1251) GTEST_SKIP() << "needs the Russian locale (ANSI code page 1251)";
  TempDir dir;
  const std::string table = WriteRussianTable(dir.file("Goods.db"));
  const std::string bom = "\xEF\xBB\xBF";
  const std::string rows = "Id,Name\r\n1," + Utf8(u8"Купить машину") + "\r\n";
  const struct {
    std::vector<std::string> args;
    std::string bytes;
  } cases[] = {
      {{"dump", "--csv", table}, bom + rows},
      {{"dump", "--csv", "--no-bom", table}, rows},
      {{"dump", "--csv", "--encoding", "1252", table},
       bom + "Id,Name\r\n1," + Utf8(u8"Êóïèòü ìàøèíó") + "\r\n"},
  };
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.size());
    const std::string out = dir.file("out.csv");
    const std::string err = dir.file("err.txt");
    const HANDLE out_file = ::CreateFileA(out.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    const HANDLE err_file = ::CreateFileA(err.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                          CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(out_file, INVALID_HANDLE_VALUE);
    ASSERT_NE(err_file, INVALID_HANDLE_VALUE);
    const DWORD code = RunPxtool(c.args, Inheritable(out_file), Inheritable(err_file));
    ::CloseHandle(out_file);
    ::CloseHandle(err_file);
    EXPECT_EQ(code, 0u) << ReadFileBytes(err);
    EXPECT_EQ(ReadFileBytes(out), c.bytes);
  }

  // Through a pipe: no byte order mark.
  testing::ChildProcess dump(testing::ProgramBesideTests("pxtool"), {"dump", "--csv", table}, {});
  ASSERT_TRUE(dump.started());
  EXPECT_EQ(dump.readLine(), "Id,Name");
  dump.wait();

  // info says which code page the text is read in, and why.
  testing::ChildProcess info(testing::ProgramBesideTests("pxtool"), {"info", table}, {});
  ASSERT_TRUE(info.started());
  std::string said;
  for (std::string line = info.readLine(); !line.empty(); line = info.readLine()) {
    if (line.rfind("text read as:", 0) == 0) said = line;
  }
  info.wait();
  EXPECT_EQ(said,
            "text read as:      code page 1251 (the header names 1252, the engine's default; "
            "read in the system's ANSI code page)");
}

}  // namespace
}  // namespace goodsfix

#endif  // _WIN32
