#pragma once

#include <string_view>

namespace nightjob {

// Whether a run could ask the directory for an entry stored as `name`:
// its data files (daily2.fil, limit.fil, user.maz, user.bak) and a slot's
// player files (N_1.maz, the pattern N_*.* and N.plr, N from 1 to 50 as
// the slot is written), letters folded. A listing keeps only these, so
// that what the run holds of a directory does not grow with the rest.
bool runMayAskFor(std::string_view name);

}  // namespace nightjob
