#pragma once

#include "run/run_state.h"
#include "run/services.h"

namespace nightjob {

// Stage 6: reads the inactivity limit from limit.fil, then visits the 50
// slots of user.maz in order, freeing those whose player was last on too
// far from today: a removal line at row 22, the slot made vacant, the
// player's files deleted. Every slot is written back.
void inactivePlayerPurge(RunState& state, Services& services);

}  // namespace nightjob
