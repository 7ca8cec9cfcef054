#pragma once

#include <memory>
#include <string>

#include "files/game_directory.h"
#include "text/console.h"

namespace nightjob {

// Start-up once the command line is read: the terminating signals made to
// put the terminal back before they end the process; the change into
// `directory` (-C's; none when empty); "." opened and examined; the
// terminal of standard output opened for reading, before any change of
// identity; root's hand-over and change to the directory owner's identity,
// after which the command's streams are relayed and its environment is its
// own; the directory locked with `lockOperation`; the clock read once;
// then the console attachment and the console, which it gives. `game`
// takes the directory, open and locked. The step that stops the run raises
// its refusal to start instead, with nothing touched. On POSIX the
// version, memory and trap checks have no counterpart.
std::unique_ptr<Console> startUp(GameDirectory& game, const std::string& directory, int lockOperation);

// The start of --list, which changes nothing: the change into
// `directory`, "." opened and examined, the directory owner's identity
// taken (root's files keep their owner), the directory locked shared and
// taken by `game`, the clock read once. No signal is caught and no console
// started: the listing draws no screen. The step that stops it raises its
// refusal to start.
void startListing(GameDirectory& game, const std::string& directory);

}  // namespace nightjob
