#pragma once

#include <optional>
#include <string>

#include "platform/platform.h"
#include "run/start_refusal.h"

namespace nightjob {

// The directory the run works in, open from start-up to the run's end: its
// descriptor carries the lock that keeps other runs out.
struct WorkingDirectory {
  int fd = -1;
  FileInfo info;
};

// The exit status of a -C directory that cannot be entered, as of a usage error.
inline constexpr int kDirectoryNotEntered = 2;

// Makes `path` (-C's directory) the current directory; nothing to do when it
// is empty. Root enters it through checked links only (see
// enterThroughCheckedLinks), any other user by chdir. "DIR: REASON" with the
// exit status 2 when it cannot be entered.
std::optional<StartRefusal> enterDirectory(Platform& platform, const std::string& path);

// Opens "." (a directory, close-on-exec) and examines it; ".: REASON"
// when either fails.
std::optional<StartRefusal> openWorkingDirectory(Platform& platform, WorkingDirectory& directory);

// Closes the directory's descriptor, which lets the next run in.
void closeWorkingDirectory(Platform& platform, WorkingDirectory& directory);

}  // namespace nightjob
