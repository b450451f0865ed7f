// The pause that shows the start-up picture and, at the end, the screen the main form leaves.
#pragma once

namespace kovademo {

// Waits until the time of day reaches the current time plus 2 seconds, rounded to a whole second, or
// until a key is pressed (the key is taken). The wait ends across midnight as well.
void WaitTwoSecondsOrKey();

}  // namespace kovademo
