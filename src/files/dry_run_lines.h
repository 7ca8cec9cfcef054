#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "files/roster_record.h"
#include "platform/dry_run_platform.h"
#include "platform/platform.h"
#include "text/console.h"

namespace nightjob {

// The lines of a dry run of its own: after each removal line, the files the
// slot's deletes took; at its end, the player files that no slot claims
// and the line that says nothing was changed.
// A file name is written as --list writes it: a control byte as "\xHH", a
// backslash as "\\", for a player may name a file. On the screen, where
// each removal line and its listing are written over the ones before (a
// shorter listing padded with blanks to cover a longer one), every removal
// of the night is shown again at the end, each with its listing.
class DryRunLines {
 public:
  // Notes the removal line of a freed slot, the record as read.
  void noteRemoval(const RosterRecord& record, float figure);

  // "  would delete:" and the names the deletes took, in their order, or
  // "  would delete: no player files". The names are taken from the
  // record, which is left empty.
  void showWouldDelete(Platform& platform, Console& console, DryRunRecord& record);

  // Notes the player files that no slot claims once the night is done:
  // those of the slots it leaves vacant, which no run deletes.
  void noteUnclaimed(std::vector<std::string> names);

  // The end of a dry run that ended normally: on the screen, the night's
  // removal lines again, each with its listing, from where the cursor
  // stands; then, when there are any, "Unclaimed player files, kept:" and
  // the names noted; then "Dry run: nothing was changed."
  void showEnd(Platform& platform, Console& console);

 private:
  struct Removal {
    RosterRecord record;
    float figure = 0;
    std::string listing;  // its "  would delete:" line, not padded
  };

  std::vector<Removal> removals_;
  std::vector<std::string> unclaimed_;
  std::size_t longestListing_ = 0;  // the longest shown on the screen so far, in bytes
};

}  // namespace nightjob
