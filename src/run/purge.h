#pragma once

#include "failure/run_failure.h"
#include "run/run_state.h"
#include "run/services.h"

namespace nightjob {

// What the purge decides for an occupied slot: the figure its removal line
// shows (today's day number minus the record's) and whether the slot is
// freed, because the record is too old or lies more than the inactivity
// limit away from today.
struct SlotVerdict {
  float figure = 0;
  bool freed = false;
};
SlotVerdict judgeSlot(const RunState& state, const RosterRecord& record, const CallSite& site = CallSite::current());

// The inactivity limit: the first number item of limit.fil.
void readInactivityLimit(RunState& state, FileServices& services);

// Stage 6: reads the inactivity limit from limit.fil, then visits the 50
// slots of user.maz in order, freeing those whose player was last on too
// far from today: a removal line at row 22, the player's files deleted, the
// slot made vacant. Every slot is written back. The deletes of a freed slot
// reach the disk before its vacant record, and the record before the next
// slot is read, so a power cut leaves at most the slot at the cut half
// freed, and the next run frees it again. The game directory is told of
// each slot freed and, after the last slot, of the slots left vacant.
void inactivePlayerPurge(RunState& state, Services& services);

}  // namespace nightjob
