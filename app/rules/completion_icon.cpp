/*
 * Turns a repair's result into the choice of icon, with a warning for every value except kWhole.
 */
#include "app/rules/completion_icon.h"

namespace goodsfix::app {

bool CompletionWarns(RepairResult result) {
  switch (result) {
    case RepairResult::kWhole:
      return false;
    case RepairResult::kDoubtful:
    case RepairResult::kLossy:
      return true;
  }
  // Reached only by a value outside the cases above, which is then reported with a warning.
  return true;
}

}  // namespace goodsfix::app
