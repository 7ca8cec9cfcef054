#pragma once

#include <string>

#include "platform/dry_run_platform.h"
#include "platform/platform.h"
#include "run/services.h"

namespace nightjob {

// The maintenance run: the eight stages, each once, in their fixed order,
// over a run state of its own. Gives the exit status of the run end, or 1
// when the clock is found behind the last run right after the daily state
// is read (nothing changed, no report); a failing service's RunFailure
// passes through.
int maintenanceRun(Services& services);

// The whole run in `directory` (the current one when empty): start-up
// under the directory's exclusive lock, the maintenance run, and the
// failure end when a service fails (a refusal to start ends with its line
// alone). In a dry run `platform` is the
// DryRunPlatform whose record `dryRun` is. Gives the exit status.
int maintenanceRunIn(Platform& platform, const std::string& directory, DryRunRecord* dryRun = nullptr);

}  // namespace nightjob
