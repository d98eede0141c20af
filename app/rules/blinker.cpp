/*
 * Counts each tick and swaps the colour, except that the tenth always gives red and the stop.
 */
#include "app/rules/blinker.h"

namespace goodsfix::app {

BlinkStep NextBlinkStep(int& blinkCount, bool label4Red) {
  ++blinkCount;
  // Starting from red, ticks 1, 3, 5, 7 and 9 give white and the even ones red.
  if (blinkCount == 10) return BlinkStep::kRedAndStop;
  return label4Red ? BlinkStep::kWhite : BlinkStep::kRed;
}

}  // namespace goodsfix::app
