#pragma once

#include <string>

#include "run/roster_listing.h"

namespace nightjob {

// The listing for scripts: one JSON object, ended by a line feed, with
//
//   "format": 1, the version of this form;
//   "directory": the absolute path of the game directory;
//   "today": today's date text; "today_iso": the same as YYYY-MM-DD;
//   "limit": the inactivity limit;
//   "slots": an array with an object for each occupied slot, in slot
//   order: "slot", "name" (without its trailing blanks), "last_on",
//   "last_on_iso" (YYYY-MM-DD, or null where "last_on" is no real date),
//   "days" (the figure of its removal line), "removed_by_next_run" (true
//   or false), "days_left" (0 when removed) and "player_files" (an array of
//   names, sorted without regard to case);
//   "unclaimed_files": the player files of the vacant slots, slot by slot,
//   each slot's sorted so;
//   "occupied", "vacant", "removed_by_next_run": the counts.
//
// Names, dates and file names are written by jsonGlyphString, so no byte
// they hold is lost; the directory by jsonUtf8String. Numbers are the
// shortest decimals of their values.
std::string listingJson(const RosterListing& listing);

}  // namespace nightjob
