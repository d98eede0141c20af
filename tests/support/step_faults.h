// A fault injector for tests (platform/faults.h): fails a named step on a
// named file as the system would, holds the run there until the test lets
// it go on, or ends the process there as a crash or a power cut would.
// A rule with an empty path applies to the step on any file.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/faults.h"

namespace goodsfix::testing {

class StepFaults : public platform::FaultInjector {
 public:
  // Fails the step with error every time, from its nth time on.
  StepFaults& fail(std::string_view step, std::string path, int error, int from = 1);
  // Fails the step with error its nth time only.
  StepFaults& failOnce(std::string_view step, std::string path, int error, int nth);
  // Holds the run the nth time it reaches the step, until release().
  StepFaults& pause(std::string_view step, std::string path, int nth = 1);
  // Ends the process with exit code status the nth time the step is reached.
  StepFaults& exitAt(std::string_view step, std::string path, int status, int nth = 1);
  // Runs action (a test's look at the files) the first time the step is
  // reached, before the other rules for it.
  StepFaults& call(std::string_view step, std::string path, std::function<void()> action);
  // The rule added last applies (and counts its times) only once the run
  // has reached step on path: "the second write, within the INSERT".
  StepFaults& after(std::string_view step, std::string path);

  // Waits until a run is held at a pause (true), or gives up after a minute
  // (false: the step was never reached).
  bool waitUntilPaused();
  // Lets a held run go on; later pauses hold again.
  void release();
  // How often the step was reached on path ("" for any file).
  int count(std::string_view step, const std::string& path = "") const;
  // True when some failure rule fired.
  bool fired() const;

  int at(std::string_view step, const std::string& path) override;

 private:
  enum class Action { kFail, kPause, kExit, kCall };
  struct Rule {
    std::string step, path;
    Action action;
    int value;     // the error code or exit status
    int from, to;  // the step's times the rule applies to (to 0: no end)
    int seen = 0;
    std::function<void()> call = {};
    std::string afterStep = {}, afterPath = {};  // empty: from the start
  };
  struct Hit {
    std::string step, path;
  };

  StepFaults& add(Rule rule);
  bool reachedLocked(std::string_view step, const std::string& path) const;

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Rule> rules_;
  std::vector<Hit> hits_;
  bool held_ = false;
  bool fired_ = false;
  int releases_ = 0;
};

}  // namespace goodsfix::testing
