/*
 * Writes the extra console lines of a dry run; one WouldDeleteLines has to serve the whole run, as
 * it remembers the longest listing between calls.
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
    std::size_t length = line.size();
    // After a listing of 40 bytes, one of 30 gets ten blanks and the maximum stays 40; without
    // them the end of the longer one would still show.
    if (length < longestListing_) line.resize(longestListing_, ' ');
    longestListing_ = std::max(longestListing_, length);
  }
  console.writeTextLine(line);
}

void showUnclaimed(Console& console, const std::vector<std::string>& names) {
  if (names.empty()) return;
  std::string line = "Unclaimed player files, kept:";
  for (const std::string& name : names) line += " " + name;
  console.writeTextLine(line);
}

void showNothingChanged(Console& console) { console.writeTextLine("Dry run: nothing was changed."); }

}  // namespace nightjob
