#pragma once

#include <sys/types.h>

#include <optional>
#include <string_view>

namespace nightjob {

// Who mounted the FUSE file system of device `device`, as its line of
// `table` (in the form of /proc/self/mountinfo: the device as MAJOR:MINOR
// in the third field, the type and the file system's options after the
// " - ") says with its user_id= option. None when the table has no FUSE
// mount of that device or the line names no user.
std::optional<uid_t> fuseMountingUser(std::string_view table, dev_t device);

}  // namespace nightjob
