#pragma once

#include <memory>

#include "platform/platform.h"
#include "text/console.h"

namespace nightjob {

// The start-up checks: finds the console attachment, opens the console, and
// makes the terminating signals put the terminal back before they end the
// process. On POSIX the version, memory and trap checks have no counterpart.
std::unique_ptr<Console> startUp(Platform& platform);

}  // namespace nightjob
