#pragma once

#include <string>

namespace nightjob::testing {

// The value of FAKETIME_SHARED for every run with a frozen clock: the
// semaphore and shared memory that libfaketime keeps for a process tree,
// made once by this test process and removed when it ends. Left to itself,
// libfaketime names them by the pid of the first process that loads it and
// makes them only when no entry of that name exists, so a process killed
// earlier with the same pid (pids wrap on a busy machine) changes the calls
// a run starts with; handed over, every run opens the same two entries.
const std::string& faketimeShared();

}  // namespace nightjob::testing
