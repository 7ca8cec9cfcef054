#pragma once

#include "platform/platform.h"

namespace nightjob {

// Read-only, as the program itself judges it so that it holds for root
// too: no write permission for anyone.
inline bool isReadOnly(const FileInfo& info) { return (info.mode & 0222) == 0; }

}  // namespace nightjob
