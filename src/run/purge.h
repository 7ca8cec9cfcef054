#pragma once

#include <functional>
#include <string>
#include <vector>

#include "failure/run_failure.h"
#include "files/directory.h"
#include "run/run_state.h"
#include "run/services.h"
#include "text/texts.h"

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

// Calls `each` with every name or pattern the purge deletes for a freed
// slot, in its order, and the name whose presence let it go, whose entry
// is deleted after the pattern's other matches: N_*.* when N_1.maz is
// present, then N.plr when it is present.
void forPlayerFilePatterns(Directory& directory, float slot,
                           const std::function<void(const Text& pattern, const Text& probed)>& each);

// The player files that no slot claims: every name that N_*.* or N.plr
// matches for each vacant slot N of `vacantSlots`, whether or not N_1.maz
// is present: slot by slot, each slot's sorted without regard to case. No
// run deletes them.
std::vector<std::string> unclaimedPlayerFiles(Directory& directory, const std::vector<float>& vacantSlots);

// The inactivity limit: the first number item of limit.fil.
void readInactivityLimit(RunState& state, FileServices& services);

// Stage 6: reads the inactivity limit from limit.fil, then visits the 50
// slots of user.maz in order, freeing those whose player was last on too
// far from today: a removal line at row 22, the player's files deleted, the
// slot made vacant. Every slot is written back. The deletes of a freed slot
// reach the disk before its vacant record, and the record before the next
// slot is read, so a power cut leaves at most the slot at the cut half
// freed, and the next run frees it again. A dry run notes, after the last
// slot, the player files that no slot claims once the night is done, for
// its end to name.
void inactivePlayerPurge(RunState& state, Services& services);

}  // namespace nightjob
