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
// Any identity may open them: a run that takes the directory owner's
// identity starts its shell and copy as that owner, and they load
// libfaketime too. Refused, libfaketime would make entries of its own,
// named by pid and never removed, and fail in a later process of that pid,
// so the copy would not be made.
const std::string& faketimeShared();

// FAKETIME_SHARED=VALUE, quoted for a shell, for runs started by one.
std::string faketimeSharedAssignment();

}  // namespace nightjob::testing
