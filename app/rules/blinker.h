// The warning blinker's tick logic: the two red warning lines blink between
// red and white for the first ten ticks, then stay red.
#pragma once

namespace goodsfix::app {

enum class BlinkStep {
  kWhite,      // set both lines white
  kRed,        // set both lines red
  kRedAndStop  // set both lines red and switch the timer off for good
};

// One tick: counts it in blinkCount (never reset) and says what to do.
// label4Red: whether the first line is red now; the second always follows it.
BlinkStep NextBlinkStep(int& blinkCount, bool label4Red);

}  // namespace goodsfix::app
