#pragma once

#include <string>
#include <string_view>

#include "failure/run_failure.h"
#include "platform/platform.h"
#include "run/run_state.h"
#include "run/services.h"

namespace nightjob {

inline constexpr int kSlotCount = 50;
inline constexpr std::string_view kVacantPrefix = "None";
inline constexpr long long kRosterBytes = kSlotCount * static_cast<long long>(RosterRecord::kSize);

// Whether the slot is vacant: its name begins with "None", byte for byte.
bool isVacant(const RosterRecord& record);

// Fills the record buffer with the vacant name and today's date.
void makeVacant(RosterRecord& record, Platform& platform);

// "Input past end of file" for a roster of fewer bytes than its 50 slots:
// the run only ever writes whole rosters, so a shorter one is damaged.
void requireWholeRoster(long long bytes, const std::string& name, const CallSite& site = CallSite::current());

// Stage 5: creates user.maz with 50 vacant slots dated today when it is
// missing (whole or not at all), checks that it is a whole roster in a
// regular file of no more than a data file may hold, copies it to user.bak
// through the command shell and checks that the copy holds its bytes. A
// missing user.maz beside a user.bak is "File not found", with nothing
// created or copied: the backup may be the only copy left of the players.
void rosterCheckAndBackup(RunState& state, Services& services);

}  // namespace nightjob
