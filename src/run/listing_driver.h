#pragma once

#include <string>

#include "files/game_directory.h"

namespace nightjob {

// --list in `directory` (the current one when empty): the roster worked out
// under the directory's shared lock, released before the first line is
// written, as text or, with `json`, as JSON; a refusal to start ends with
// its line alone. Gives the exit status.
int rosterListingRun(GameDirectory& game, const std::string& directory, bool json);

}  // namespace nightjob
