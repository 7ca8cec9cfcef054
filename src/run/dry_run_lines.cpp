#include "run/dry_run_lines.h"

#include <algorithm>

namespace nightjob {

void showWouldDelete(Platform& platform, Console& console, DryRunRecord& record) {
  std::string line = "  would delete:";
  if (record.deletedNames.empty()) line += " no player files";
  for (const std::string& name : record.deletedNames) line += " " + name;
  record.deletedNames.clear();
  if (findConsoleAttachment(platform).output) {
    std::size_t length = line.size();
    if (length < record.longestListing) line.resize(record.longestListing, ' ');
    record.longestListing = std::max(record.longestListing, length);
  }
  console.writeTextLine(line);
}

void showNothingChanged(Console& console) { console.writeTextLine("Dry run: nothing was changed."); }

}  // namespace nightjob
