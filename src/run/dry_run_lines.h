#pragma once

#include "platform/dry_run_platform.h"
#include "platform/platform.h"
#include "text/console.h"

namespace nightjob {

// After a removal line of a dry run: "  would delete:" and the names the
// slot's deletes took, in their order, or "  would delete: no player
// files". The names are taken from the record, which is left empty. On the
// screen, where each listing is written over the one before, a shorter one
// is padded with blanks to cover it.
void showWouldDelete(Platform& platform, Console& console, DryRunRecord& record);

// The last line of a dry run that ended normally.
void showNothingChanged(Console& console);

}  // namespace nightjob
