#pragma once

#include "failure/run_failure.h"

namespace nightjob {

// The failures that refused calls on a file give, shared by the services
// that open, write and put files in place.

// Open for reading: a missing file, and any refusal not named otherwise,
// is "File not found".
FailureNumber openFailure(int error);

// Create for writing, and moving a new file into place: no handle or no
// room for the entry is "Too many files", any other refusal an access error.
FailureNumber createFailure(int error);

// A read, a write, a flush or a close of an open file.
FailureNumber transferFailure(int error);

}  // namespace nightjob
