#pragma once

#include <array>
#include <string_view>

namespace nightjob {

// The run's fixed files, by the names the run spells them: a missing one is
// created under this spelling, and any letter-case variant of it answers.
inline constexpr std::string_view kDailyFile = "daily2.fil";
inline constexpr std::string_view kLimitFile = "limit.fil";
inline constexpr std::string_view kRosterFile = "user.maz";
inline constexpr std::string_view kBackupFile = "user.bak";

// The daily state is read by the spelling the game's own job has always
// used; names match without regard to case, so this opens the same file
// that the run writes as `kDailyFile`, and a missing one is named so.
inline constexpr std::string_view kDailyFileAsRead = "Daily2.fil";

// Every data file of the run.
inline constexpr std::array<std::string_view, 4> kDataFiles{kDailyFile, kLimitFile, kRosterFile, kBackupFile};

}  // namespace nightjob
