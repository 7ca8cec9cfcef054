#include <cstddef>
#include <span>

#include "failure/run_failure.h"
#include "files/dry_run_game_directory.h"
#include "files/game_directory.h"
#include "platform/dry_run_platform.h"
#include "platform/platform.h"
#include "platform/refusal.h"
#include "run/command_line.h"
#include "run/driver.h"
#include "run/failure_catch.h"
#include "run/listing_driver.h"
#include "text/refusal_end.h"
#include "text/standard_error.h"
#include "version.h"

namespace nightjob {
namespace {

// What the command line asks for; a refusal to start is raised.
int actionOf(std::span<const char* const> arguments) {
  // Before anything else, so that no file opened later takes the number of
  // a standard stream.
  if (SysResult opened = posixPlatform().openClosedStandardStreams(); opened.failed()) {
    raiseRefusal("/dev/null: " + errorText(opened.error));
  }
  CommandLine line = parseCommandLine(arguments);
  switch (line.action) {
    case Action::Help: return writeStandardOutput(posixPlatform(), helpText(), 0);
    case Action::Version: return writeStandardOutput(posixPlatform(), kVersionText, 0);
    case Action::Usage: raiseRefusal(line.message, 2);
    case Action::List: {
      GameDirectory game(posixPlatform());
      return rosterListingRun(game, line.directory, line.json);
    }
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

}  // namespace
}  // namespace nightjob

int main(int argc, char** argv) {
  using namespace nightjob;
  std::span<const char* const> arguments(argv + 1, static_cast<std::size_t>(argc - 1));
  return endingAtFailure([&] { return actionOf(arguments); },
                         [](const RunFailure& refusal) { return refusalEnd(posixPlatform(), refusal); });
}
