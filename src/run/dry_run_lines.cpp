/*
 * Turns the names gathered in the DryRunRecord into one console line for each call of show, and
 * writes the closing line of a dry run.
 */
#include "run/dry_run_lines.h"

#include <algorithm>
#include <string>

namespace nightjob {

void WouldDeleteLines::show(Platform& platform, Console& console, DryRunRecord& record) {
  std::string line = "  would delete:";
  if (record.deletedNames.empty()) line += " no player files";
  for (const std::string& name : record.deletedNames) line += " " + name;
  record.deletedNames.clear();
  if (findConsoleAttachment(platform).output) {
    // Taken before the padding: after listings of 40 and 25 bytes the second is padded to 40, and
    // 40 stays the longest.
    std::size_t length = line.size();
    if (length < longestListing_) line.resize(longestListing_, ' ');
    longestListing_ = std::max(longestListing_, length);
  }
  console.writeTextLine(line);
}

void showNothingChanged(Console& console) { console.writeTextLine("Dry run: nothing was changed."); }

}  // namespace nightjob
