#pragma once

#include "failure/run_failure.h"
#include "files/open_file.h"

namespace nightjob {

// Flushes the directory open as `directory` (fsync), so that the entries
// made, renamed and removed in it so far outlast a power cut. A file system
// that keeps no directory to flush (EINVAL) is no failure; any other
// refusal is the failure of a refused transfer, naming ".".
void flushDirectory(const OpenFile& directory, const CallSite& site);

}  // namespace nightjob
