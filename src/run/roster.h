#pragma once

#include "files/roster_record.h"
#include "run/run_state.h"
#include "run/services.h"
#include "text/clock_text.h"

namespace nightjob {

// Fills the record buffer with the vacant name and today's date.
void makeVacant(RosterRecord& record, const Clock& clock);

// Stage 5: creates user.maz with 50 vacant slots dated today when it is
// missing (whole or not at all), checks that it is a whole roster in a
// regular file of no more than a data file may hold, copies it to user.bak
// through the command shell and checks that the copy holds its bytes. A
// missing user.maz beside a user.bak is "File not found", with nothing
// created or copied: the backup may be the only copy left of the players.
void rosterCheckAndBackup(RunState& state, Services& services);

}  // namespace nightjob
