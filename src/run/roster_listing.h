#pragma once

#include <string>
#include <string_view>

#include "failure/run_failure.h"
#include "platform/platform.h"
#include "run/run_state.h"
#include "run/services.h"

namespace nightjob {

// The roster as --list shows it, worked out by the run's own rules and
// changing nothing: limit.fil and user.maz are only read (a missing one is
// a failure, never created), no player file is deleted. One line per
// occupied slot, in slot order, each ended by a line feed:
//
//   slot number, right-aligned in 2 columns; two blanks;
//   the 20 bytes of the name, escaped; two blanks;
//   the 10 bytes of the last-on date, escaped; two blanks;
//   the figure of the removal line (today's day number minus the
//   record's), as the removal line writes it without the blank before a
//   number that is not negative, right-aligned in 7 columns; two blanks;
//   "removed by the next run", or "N days left" with N the limit less the
//   figure's absolute value;
//   when the slot has player files: two blanks, and the names the purge
//   would delete with the slot (N_*.* when N_1.maz is present, then N.plr),
//   escaped, in the order a dry run names them, one blank between them.
//
// Then "occupied: A, vacant: B, limit: L". Escaped is as escapedBytes
// writes it: a backslash as \\, a byte outside 20-7E as \xHH.
std::string rosterListing(RunState& state, Services& services);

// The end of a listing that failed: every file closed and the directory's
// lock released, then only "nightjob: NAME: REASON" on standard error (the
// failure's own detail; else the file open on the channel and the failure's
// text). No report and no key prompt. Gives the exit status 1.
int listingFailureEnd(Services& services, const RunFailure& failure);

// Writes the listing on standard output: 0, or 1 after "nightjob: standard
// output: REASON" when it cannot be written.
int writeListing(Platform& platform, std::string_view lines);

}  // namespace nightjob
