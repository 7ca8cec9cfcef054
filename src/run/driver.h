#pragma once

#include <string>

#include "files/game_directory.h"
#include "run/services.h"

namespace nightjob {

// The maintenance run: the eight stages, each once, in their fixed order,
// over a run state of its own. Gives the exit status of the run end, or 1
// when the clock is found behind the last run right after the daily state
// is read (nothing changed, no report); a failing service's RunFailure
// passes through.
int maintenanceRun(Services& services);

// The whole run of `game` in `directory` (the current one when empty):
// start-up under the directory's exclusive lock, the maintenance run, and
// the failure end when a service fails. Gives the exit status.
int maintenanceRunIn(GameDirectory& game, const std::string& directory);

}  // namespace nightjob
