/*
 * Runs a program with its standard output on a pipe, written once for Win32 and once for POSIX
 * behind the same methods. The constructor merges the environment, starts the child and closes its
 * own write end, so that readLine() can reach the end of the output. wait() collects the ending
 * once and keeps it for later calls; the destructor kills and waits for a child nobody waited for.
 * After a failed start, started() is false and wait() returns a default Ending.
 */
#include "tests/support/child_process.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#ifdef _WIN32
#include "platform/win32/windows_api.h"
#else
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

extern char** environ;
#endif

namespace goodsfix::testing {

namespace {

using Environment = std::map<std::string, std::string>;

// This process's environment with env added.
Environment Merged(const std::vector<std::pair<std::string, std::string>>& env) {
  Environment merged;
  auto add = [&](const std::string& entry) {
    // The search starts at position 1 because Windows has entries such as "=C:=C:\dir", whose
    // names begin with "=": that one splits into "=C:" and "C:\dir".
    const std::size_t equals = entry.find('=', 1);
    if (equals != std::string::npos) merged[entry.substr(0, equals)] = entry.substr(equals + 1);
  };
#ifdef _WIN32
  char* block = ::GetEnvironmentStringsA();
  // The block is a run of NUL-terminated strings closed by an empty one, so each step passes one
  // string and its NUL.
  for (const char* entry = block; *entry; entry += std::strlen(entry) + 1) add(entry);
  ::FreeEnvironmentStringsA(block);
#else
  for (char** entry = environ; *entry; ++entry) add(*entry);
#endif
  // Comes last, so a value from env replaces the inherited one of the same name.
  for (const auto& [name, value] : env) merged[name] = value;
  return merged;
}

}  // namespace

#ifdef _WIN32

namespace {

// An argument as the program's start-up code will split it back out of the
// command line: in double quotes, backslashes before a quote doubled.
std::string Quoted(const std::string& arg) {
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Pending backslashes are literal unless a quote follows: for a\"b one is pending, so three
    // are written before the quote, two for the backslash and one for the quote itself.
    quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(2 * backslashes, '\\');
  return quoted + "\"";
}

}  // namespace

struct ChildProcess::Impl {
  HANDLE process = nullptr;
  HANDLE output = nullptr;
  bool waited = false;
  Ending ending;
};

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::pair<std::string, std::string>>& env)
    : impl_(new Impl) {
  // Both pipe ends start out inheritable; the read end is then taken out, so the child receives
  // only the write end.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE write = nullptr;
  if (!::CreatePipe(&impl_->output, &write, &inherit, 0)) return;
  ::SetHandleInformation(impl_->output, HANDLE_FLAG_INHERIT, 0);
  std::string command = Quoted(program);
  for (const std::string& arg : args) command += " " + Quoted(arg);
  std::string block;
  // Each entry ends in a NUL, and one more NUL after the last closes the block.
  for (const auto& [name, value] : Merged(env)) block += name + "=" + value + '\0';
  block += '\0';
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = write;
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION info{};
  if (::CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, block.data(), nullptr,
                       &startup, &info)) {
    // The write end is closed below whether or not the start worked: while this process held it,
    // readLine() would wait on after the child had ended.
    impl_->process = info.hProcess;
    ::CloseHandle(info.hThread);
  }
  ::CloseHandle(write);
}

ChildProcess::~ChildProcess() {
  // wait() has no time limit, so a child still running must be killed first or the test would hang
  // here.
  if (impl_->process && !impl_->waited) {
    kill();
    wait();
  }
  if (impl_->process) ::CloseHandle(impl_->process);
  if (impl_->output) ::CloseHandle(impl_->output);
  delete impl_;
}

bool ChildProcess::started() const { return impl_->process != nullptr; }

std::string ChildProcess::readLine() {
  std::string line;
  char c = 0;
  DWORD got = 0;
  // Reads byte by byte, so nothing beyond the line end is taken from the pipe. An empty line gives
  // "" just as the end of the output does.
  while (::ReadFile(impl_->output, &c, 1, &got, nullptr) && got == 1 && c != '\n') {
    if (c != '\r') line += c;
  }
  return line;
}

void ChildProcess::kill() { ::TerminateProcess(impl_->process, 1); }

void ChildProcess::signal(int) {}

ChildProcess::Ending ChildProcess::wait() {
  if (!impl_->waited && impl_->process) {
    ::WaitForSingleObject(impl_->process, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(impl_->process, &code);
    // Windows has no ending by signal: after kill() this reads as an exit with status 1, the code
    // given to TerminateProcess.
    impl_->ending = Ending{true, static_cast<int>(code), 0};
    impl_->waited = true;
  }
  return impl_->ending;
}

std::string ProgramBesideTests(const std::string& name) {
  char self[MAX_PATH];
  const DWORD length = ::GetModuleFileNameA(nullptr, self, MAX_PATH);
  const std::string path = std::filesystem::path(std::string(self, length)).parent_path().string() +
                           "\\" + name + ".exe";
  return std::filesystem::exists(path) ? path : std::string();
}

#else

struct ChildProcess::Impl {
  pid_t pid = -1;
  FILE* output = nullptr;
  bool waited = false;
  Ending ending;
};

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::vector<std::pair<std::string, std::string>>& env)
    : impl_(new Impl) {
  int pipe[2];
  // O_CLOEXEC keeps both ends from leaking into the child; the copy that dup2 makes on its
  // standard output lacks the flag and stays open.
  if (::pipe2(pipe, O_CLOEXEC) != 0) return;
  std::vector<std::string> strings = {program};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv, like envp below, points into the strings, so their vectors must not change before
  // posix_spawn has returned.
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<std::string> entries;
  for (const auto& [name, value] : Merged(env)) entries.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& s : entries) envp.push_back(s.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
  if (::posix_spawn(&impl_->pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
    // The pid is unspecified after a failed spawn; -1 lets started(), wait() and the destructor
    // see that there is no child.
    impl_->pid = -1;
  }
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(pipe[1]);
  impl_->output = ::fdopen(pipe[0], "r");
}

ChildProcess::~ChildProcess() {
  // Once waited for, the pid may belong to another process, so it must not be signalled again.
  if (impl_->pid > 0 && !impl_->waited) {
    kill();
    wait();
  }
  if (impl_->output) ::fclose(impl_->output);
  delete impl_;
}

bool ChildProcess::started() const { return impl_->pid > 0; }

std::string ChildProcess::readLine() {
  std::string line;
  int c = 0;
  while (impl_->output && (c = std::fgetc(impl_->output)) != EOF && c != '\n') {
    if (c != '\r') line += static_cast<char>(c);
  }
  return line;
}

void ChildProcess::kill() { ::kill(impl_->pid, SIGKILL); }

void ChildProcess::signal(int signal) { ::kill(impl_->pid, signal); }

ChildProcess::Ending ChildProcess::wait() {
  if (!impl_->waited && impl_->pid > 0) {
    int status = 0;
    // A signal handled by this process can interrupt the wait, which is then simply repeated.
    while (::waitpid(impl_->pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An exit with status 3 gives {true, 3, 0}; a child ended by kill() gives {false, 0, SIGKILL}.
    impl_->ending = WIFEXITED(status) ? Ending{true, WEXITSTATUS(status), 0}
                                      : Ending{false, 0, WTERMSIG(status)};
    impl_->waited = true;
  }
  return impl_->ending;
}

std::string ProgramBesideTests(const std::string& name) {
  std::error_code error;
  // The link names the running executable itself, so the result does not depend on the working
  // directory.
  const auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const auto program = self.parent_path() / name;
  return std::filesystem::exists(program) ? program.string() : std::string();
}

#endif

}  // namespace goodsfix::testing
