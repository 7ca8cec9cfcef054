#pragma once

#include <string>

#include "run/roster_listing.h"

namespace nightjob {

// The listing for people, each line ended by a line feed: a header line,
// then one line for each occupied slot with these columns, two blanks
// between them and each padded to the widest of its cells as the terminal
// shows them:
//
//   "slot", right-aligned;
//   "name";
//   "last on", the stored date;
//   "days", the figure of the removal line without the blank before a
//   number that is not negative, right-aligned;
//   "next run": "removed by the next run", or "N days left" ("1 day left");
//   "player files", one blank between them.
//
// No line ends in padding. Then "occupied: A, vacant: B, limit: L, removed
// by the next run: R" and, when there are any, "unclaimed player files: "
// and the names of the vacant slots' files, which no run deletes. Names,
// dates and file names are written by glyphsOrEscapes when `utf8`, else by
// escapedBytes.
std::string listingText(const RosterListing& listing, bool utf8);

}  // namespace nightjob
