/*
 * Lets a test disturb chosen steps of an operation. The operation calls at() with a step and a
 * path; the rules are tried in the order they were added, and the result is an error value to fail
 * with, or 0 to go on. Rules, hits and flags share one mutex, and changed_ connects a paused
 * thread with waitUntilPaused() and release().
 */
#include "tests/support/step_faults.h"

#include <chrono>
#include <cstdlib>

namespace goodsfix::testing {

StepFaults& StepFaults::add(Rule rule) {
  std::lock_guard<std::mutex> lock(mutex_);
  rules_.push_back(std::move(rule));
  return *this;
}

StepFaults& StepFaults::fail(std::string_view step, std::string path, int error, int from) {
  // A last visit of 0 means no upper limit: the step fails from visit number from onwards.
  return add(Rule{std::string(step), std::move(path), Action::kFail, error, from, 0});
}

StepFaults& StepFaults::failOnce(std::string_view step, std::string path, int error, int nth) {
  return add(Rule{std::string(step), std::move(path), Action::kFail, error, nth, nth});
}

StepFaults& StepFaults::pause(std::string_view step, std::string path, int nth) {
  return add(Rule{std::string(step), std::move(path), Action::kPause, 0, nth, nth});
}

StepFaults& StepFaults::exitAt(std::string_view step, std::string path, int status, int nth) {
  return add(Rule{std::string(step), std::move(path), Action::kExit, status, nth, nth});
}

StepFaults& StepFaults::call(std::string_view step, std::string path,
                             std::function<void()> action) {
  return add(Rule{std::string(step), std::move(path), Action::kCall, 0, 1, 1, 0, std::move(action)});
}

StepFaults& StepFaults::after(std::string_view step, std::string path) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Applies to the rule added last, so it must directly follow the call that added one.
  rules_.back().afterStep = std::string(step);
  rules_.back().afterPath = std::move(path);
  return *this;
}

bool StepFaults::reachedLocked(std::string_view step, const std::string& path) const {
  for (const Hit& hit : hits_) {
    if (hit.step == step && (path.empty() || hit.path == path)) return true;
  }
  return false;
}

int StepFaults::at(std::string_view step, const std::string& path) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (Rule& rule : rules_) {
    if (rule.step != step || (!rule.path.empty() && rule.path != path)) continue;
    if (!rule.afterStep.empty() && !reachedLocked(rule.afterStep, rule.afterPath)) continue;
    // Counts only visits that match and come after the afterStep. With failOnce and nth 2, visit 1
    // is passed over, visit 2 fails and visit 3 is passed over again.
    const int time = ++rule.seen;
    if (time < rule.from || (rule.to != 0 && time > rule.to)) continue;
    switch (rule.action) {
      case Action::kFail:
        fired_ = true;
        // Recorded before returning, so count() includes failed visits. Later rules do not see
        // this visit.
        hits_.push_back(Hit{std::string(step), path});
        return rule.value;
      case Action::kExit:
        // Ends the process without running destructors or exit handlers, much as a crash would.
        std::_Exit(rule.value);
      case Action::kCall: {
        // Unlocked so that the action can itself call count() or fired(), which take the same
        // mutex.
        lock.unlock();
        rule.call();
        lock.lock();
        break;
      }
      case Action::kPause: {
        held_ = true;
        // Waits for the number of releases to change, not for held_ to clear: another pause could
        // set held_ again before this thread wakes.
        const int releases = releases_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return releases_ != releases; });
        break;
      }
    }
  }
  // Reached only after a pause or call has finished, so count() does not include a step that is
  // still paused.
  hits_.push_back(Hit{std::string(step), path});
  return 0;
}

bool StepFaults::waitUntilPaused() {
  std::unique_lock<std::mutex> lock(mutex_);
  // Gives up after a minute and returns false, so a step never reached cannot hang the test.
  return changed_.wait_for(lock, std::chrono::minutes(1), [&] { return held_; });
}

void StepFaults::release() {
  std::lock_guard<std::mutex> lock(mutex_);
  held_ = false;
  ++releases_;
  changed_.notify_all();
}

int StepFaults::count(std::string_view step, const std::string& path) const {
  std::lock_guard<std::mutex> lock(mutex_);
  int n = 0;
  for (const Hit& hit : hits_) n += hit.step == step && (path.empty() || hit.path == path);
  return n;
}

bool StepFaults::fired() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fired_;
}

}  // namespace goodsfix::testing
