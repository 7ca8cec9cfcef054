#pragma once

#include "run/run_state.h"
#include "run/services.h"

namespace nightjob {

// Stage 1: puts the default daily state in place when daily2.fil is
// missing, then reads the DailyState from it.
void dailyStateLoad(RunState& state, Services& services);

// Stage 3: seeds the random source from the time of day, draws the
// merchant, the well and the pit, and shows each old and new position.
void positionReroll(RunState& state, Services& services);

// Stage 7: replaces daily2.fil by today's date and the four numbers.
void dailyStateRewrite(RunState& state, Services& services);

// A whole number 1 to 100 from the next value of the random source.
float positionDraw(RandomSource& random);

}  // namespace nightjob
