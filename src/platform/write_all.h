#pragma once

#include <string_view>

#include "platform/platform.h"

namespace nightjob {

// Writes all of `bytes` to `fd`, going on after a write that took part of
// them. Gives 0 when everything was written, else the errno of the failed
// write; a write that stores nothing counts as a full disk (ENOSPC).
int writeAll(Platform& platform, int fd, std::string_view bytes);

}  // namespace nightjob
