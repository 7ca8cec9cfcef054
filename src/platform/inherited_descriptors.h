#pragma once

namespace nightjob {

// Marks every open descriptor from `lowest` up close-on-exec, so that a
// program started afterwards gets none of them: close_range(2) with
// CLOSE_RANGE_CLOEXEC where the system has it, else each descriptor that
// /proc/self/fd lists, else each number below the descriptor limit. Gives
// 0, or the errno of the call that failed. For a C library whose
// posix_spawn cannot close descriptors itself.
int markCloseOnExecFrom(int lowest);

// The two ways without close_range, on their own: by the listing of
// /proc/self/fd (ENOENT where there is none), and up to the limit.
int markListedCloseOnExec(int lowest);
int markCloseOnExecUpToLimit(int lowest);

}  // namespace nightjob
