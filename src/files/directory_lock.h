#pragma once

#include "files/entered_directory.h"
#include "platform/platform.h"

namespace nightjob {

// Keeps other runs out of the directory while it stays open: a flock of it
// with `operation` (LOCK_EX for a run that may change files), never
// waiting. Held by another run: refuses the start with "another run is
// working in this directory", exit 75. A file system without locks is said
// on standard error, and the run goes on.
void lockDirectory(Platform& platform, const EnteredDirectory& directory, int operation);

}  // namespace nightjob
