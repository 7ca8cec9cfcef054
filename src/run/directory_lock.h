#pragma once

#include <optional>

#include "platform/platform.h"
#include "run/start_refusal.h"

namespace nightjob {

// Keeps other runs out of the directory while its descriptor stays open:
// a flock of it with `operation` (LOCK_EX for a run that may change files),
// never waiting. Held by another run: "another run is working in this
// directory", exit 75. A file system without locks is said on standard
// error, and the run goes on.
std::optional<StartRefusal> lockDirectory(Platform& platform, int directoryFd, int operation);

}  // namespace nightjob
