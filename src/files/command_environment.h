#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace nightjob {

// The whole environment of a command that the run starts as the
// directory's owner: PATH=/usr/local/bin:/usr/bin:/bin; HOME, USER,
// LOGNAME and SHELL from the owner's account (SHELL=/bin/sh where the
// account names no shell); and the run's own LANG, LC_* and TZ, as
// `runs` holds them. Nothing else of the run's environment, which is
// root's and which the owner could read in /proc.
std::vector<std::string> ownersCommandEnvironment(const Account& owner, const std::vector<std::string>& runs);

}  // namespace nightjob
