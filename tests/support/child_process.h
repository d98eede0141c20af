// Another program run by a test: its standard output comes back through a
// pipe, and the test may end it as a crash or the user would.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace goodsfix::testing {

class ChildProcess {
 public:
  // Starts program with args, in this environment with env added.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::vector<std::pair<std::string, std::string>>& env);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool started() const;
  // The next line of its output, without the line end; "" at its end.
  std::string readLine();
  // Ends it at once, as a crash or a power cut would.
  void kill();
  // Asks it to end (POSIX only): signal is SIGINT (Ctrl-C) or SIGTERM.
  void signal(int signal);
  struct Ending {
    bool exited = false;  // exited on its own, with status
    int status = 0;
    int signal = 0;       // else ended by this signal (POSIX)
  };
  // Waits until it has ended.
  Ending wait();

 private:
  struct Impl;
  Impl* impl_;
};

// A program built beside the running test program ("pxtool" gives pxtool or
// pxtool.exe); "" when it is not there.
std::string ProgramBesideTests(const std::string& name);

}  // namespace goodsfix::testing
