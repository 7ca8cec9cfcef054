#pragma once

#include "run/services.h"

namespace nightjob {

// The maintenance run: the eight stages, each once, in their fixed order,
// over a run state of its own. Gives the exit status of the run end; a
// failing service's RunFailure passes through.
int maintenanceRun(Services& services);

}  // namespace nightjob
