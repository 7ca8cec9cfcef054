/*
 * Writes the line in pieces, the two record fields turned into text first; only the last call, for
 * the figure, ends it.
 */
#include "files/removal_line.h"

#include "text/texts.h"

namespace nightjob {

void writeRemovalLine(Console& console, const RosterRecord& record, float figure) {
  console.writeText("Removed: ");
  console.writeText(fieldAsText(record.name()));
  console.writeText(" last on:");
  console.writeText(fieldAsText(record.lastOn()));
  console.writeText(" # days:");
  console.writeNumberLine(figure);
}

}  // namespace nightjob
