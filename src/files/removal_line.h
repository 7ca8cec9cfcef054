#pragma once

#include "files/roster_record.h"
#include "text/console.h"

namespace nightjob {

// The removal line of a freed slot, where the cursor stands: "Removed: ",
// the name field as read, " last on:", the lastOn field as read, " # days:"
// and the print form of `figure`, then a line end.
void writeRemovalLine(Console& console, const RosterRecord& record, float figure);

}  // namespace nightjob
