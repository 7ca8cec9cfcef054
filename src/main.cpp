#include <cstddef>
#include <span>

#include "files/dry_run_game_directory.h"
#include "files/game_directory.h"
#include "platform/dry_run_platform.h"
#include "platform/platform.h"
#include "platform/refusal.h"
#include "run/command_line.h"
#include "run/driver.h"
#include "run/listing_driver.h"
#include "run/start_refusal.h"
#include "version.h"

int main(int argc, char** argv) {
  using namespace nightjob;
  // Before anything else, so that no file opened later takes the number of
  // a standard stream.
  if (SysResult opened = posixPlatform().openClosedStandardStreams(); opened.failed()) {
    return refuseToStart(posixPlatform(), StartRefusal{"/dev/null: " + errorText(opened.error)});
  }
  CommandLine line = parseCommandLine(std::span<const char* const>(argv + 1, static_cast<std::size_t>(argc - 1)));
  switch (line.action) {
    case Action::Help: return writeStandardOutput(posixPlatform(), helpText(), 0);
    case Action::Version: return writeStandardOutput(posixPlatform(), kVersionText, 0);
    case Action::Usage: return refuseToStart(posixPlatform(), StartRefusal{line.message, 2});
    case Action::List: return rosterListingRun(posixPlatform(), line.directory, line.json);
    case Action::RunChangingNothing: {
      // The same run over a platform that holds back every effect.
      DryRunPlatform heldBack(posixPlatform());
      DryRunGameDirectory game(heldBack);
      return maintenanceRunIn(game, line.directory);
    }
    case Action::Run: break;
  }
  GameDirectory game(posixPlatform());
  return maintenanceRunIn(game, line.directory);
}
