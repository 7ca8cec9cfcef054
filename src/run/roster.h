#pragma once

#include <string_view>

#include "run/run_state.h"
#include "run/services.h"

namespace nightjob {

inline constexpr int kSlotCount = 50;
inline constexpr std::string_view kVacantPrefix = "None";

// Fills the record buffer with the vacant name and today's date.
void makeVacant(RosterRecord& record, Platform& platform);

// Stage 5: creates user.maz with 50 vacant slots dated today when it is
// missing, then copies it to user.bak through the command shell.
void rosterCheckAndBackup(RunState& state, Services& services);

}  // namespace nightjob
