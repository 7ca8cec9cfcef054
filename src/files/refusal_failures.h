#pragma once

#include <optional>
#include <string>

#include "failure/run_failure.h"

namespace nightjob {

// The failures that refused calls on files give: one table for each kind of
// call, from its errno, shared by the services that make it. A device error,
// a write-protected disk or a sharing conflict gives its own failure first,
// in every table but that of starting the shell.

// The table of one kind of call.
using FailureTable = FailureNumber (*)(int error);

// Raises the failure of a call on `name` that the system refused with
// `error`: the failure the table gives (or `number`), naming the file and
// the system's text for the refusal.
[[noreturn]] void raiseRefused(FailureTable table, const std::string& name, int error, const CallSite& site);
[[noreturn]] void raiseRefused(FailureNumber number, const std::string& name, int error, const CallSite& site);

// A lookup that could not be made: a directory that could not be searched
// or listed. A missing entry or directory of the path is "Path not found".
FailureNumber lookupFailure(int error);

// Asking afresh what the entry of a data file is: a missing entry is "File
// not found", any other refusal an access error.
FailureNumber entryFailure(int error);

// Open for reading: a missing file, and any refusal not named otherwise,
// is "File not found".
FailureNumber openFailure(int error);

// Open of an existing record file: any refusal not named otherwise, a file
// gone meanwhile too, is an access error.
FailureNumber recordOpenFailure(int error);

// Create for writing, and moving a new file into place: no handle or no
// room for the entry is "Too many files", any other refusal an access error.
FailureNumber createFailure(int error);

// Create of a record file's temporary file: no room for the entry is "Too
// many files", any other refusal (no handle left too) an access error.
FailureNumber recordCreateFailure(int error);

// A read, a write, a flush or a close of an open file.
FailureNumber transferFailure(int error);

// A read, a write or a look at the size of an open record file: a write
// the disk cannot take is told before this is asked, and any other refusal
// is an access error.
FailureNumber recordTransferFailure(int error);

// The close of a record file, which releases the descriptor either way:
// only a refusal that may have lost written records is told. Empty for
// the others.
std::optional<FailureNumber> recordCloseFailure(int error);

// Deleting a matched entry: a refusal by permission is an access error,
// any other "File not found".
FailureNumber deleteFailure(int error);

// Starting the command shell: no process to be had is "Out of memory", any
// other refusal "Illegal function call".
FailureNumber shellStartFailure(int error);

}  // namespace nightjob
