#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace nightjob {

// Who mounted the FUSE file system of device `device`, as its line of
// `table` (in the form of /proc/self/mountinfo: the device as MAJOR:MINOR
// in the third field, the type and the file system's options after the
// " - ") says with its user_id= option. None when the table has no FUSE
// mount of that device or the line names no user.
std::optional<uid_t> fuseMountingUser(std::string_view table, dev_t device);

// Whose word the owners and modes are that the file system holding the
// file open as `fd` (of device `device`) shows: 0 for one that is no FUSE
// file system, or a FUSE one that root mounted; the user who mounted any
// other FUSE one. None when that cannot be told, with why in `unknown`
// ("on a FUSE file system whose mount /proc/self/mountinfo does not tell
// (REASON)", or "its file system cannot be told (REASON)").
std::optional<uid_t> ownersWordOf(Platform& platform, int fd, dev_t device, std::string& unknown);

}  // namespace nightjob
