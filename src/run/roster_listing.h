#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "failure/run_failure.h"
#include "run/run_state.h"
#include "run/services.h"

namespace nightjob {

// An occupied slot as the next run judges it.
struct ListedSlot {
  int slot = 0;
  std::string name;      // the name field without its trailing blanks
  std::string lastOn;    // the 10 bytes of the last-on date, as stored
  float figure = 0;      // what its removal line shows: today's day number less the record's
  bool removed = false;  // the next run frees the slot
  float daysLeft = 0;    // the limit less the figure without its sign; 0 when removed
  // The names the purge would delete with the slot (N_*.* when N_1.maz is
  // present, then N.plr), sorted without regard to case.
  std::vector<std::string> playerFiles;
};

// The roster as --list shows it.
struct RosterListing {
  std::string directory;          // the absolute path of the game directory
  std::string today;              // today's date text
  float limit = 0;                // the inactivity limit
  std::vector<ListedSlot> slots;  // the occupied ones, in slot order
  // The player files of the vacant slots, which no run deletes, slot by
  // slot, each slot's sorted as an occupied slot's are.
  std::vector<std::string> unclaimedFiles;

  int vacant() const;
  int removed() const;
};

// The roster worked out by the run's own rules, changing nothing:
// limit.fil and user.maz are only read (a missing one is a failure, never
// created), no player file is deleted. A daily2.fil whose first line dates
// the last run after today is said on standard error first.
RosterListing rosterListing(RunState& state, FileServices& services);

// The end of a listing that failed: every file closed and the directory's
// lock released, then only "nightjob: NAME: REASON" on standard error (the
// failure's own detail; else the file open on the channel and the failure's
// text). No report and no key prompt. Gives the exit status 1.
int listingFailureEnd(FileServices& services, const RunFailure& failure);

}  // namespace nightjob
