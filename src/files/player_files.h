#pragma once

#include <functional>
#include <string>
#include <vector>

#include "files/directory.h"
#include "text/texts.h"

namespace nightjob {

// Calls `each` with every name or pattern the purge deletes for a freed
// slot, in its order, and the name whose presence let it go, whose entry
// is deleted after the pattern's other matches: N_*.* when N_1.maz is
// present, then N.plr when it is present.
void forPlayerFilePatterns(Directory& directory, float slot,
                           const std::function<void(const Text& pattern, const Text& probed)>& each);

// The names the purge would delete for a freed slot, sorted without regard
// to case and, among names that fold alike, byte-wise.
std::vector<std::string> playerFilesOf(Directory& directory, float slot);

// The player files that no slot claims: every name that N_*.* or N.plr
// matches for each vacant slot N of `vacantSlots`, whether or not N_1.maz
// is present: slot by slot, each slot's sorted without regard to case. No
// run deletes them.
std::vector<std::string> unclaimedPlayerFiles(Directory& directory, const std::vector<float>& vacantSlots);

}  // namespace nightjob
