#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/dry_run_platform.h"
#include "platform/platform.h"
#include "text/console.h"

namespace nightjob {

// The lines of a dry run that name, after each removal line, the files the
// slot's deletes took. On the screen, where each listing is written over the
// one before, a shorter one is padded with blanks to cover it.
class WouldDeleteLines {
 public:
  // "  would delete:" and the names the deletes took, in their order, or
  // "  would delete: no player files". The names are taken from the
  // record, which is left empty.
  void show(Platform& platform, Console& console, DryRunRecord& record);

 private:
  std::size_t longestListing_ = 0;  // the longest shown on the screen so far, in bytes
};

// "Unclaimed player files, kept: " and `names`, when there are any: the
// files of slots left vacant that no run deletes.
void showUnclaimed(Console& console, const std::vector<std::string>& names);

// The last line of a dry run that ended normally.
void showNothingChanged(Console& console);

}  // namespace nightjob
