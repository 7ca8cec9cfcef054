#include "run/driver.h"

#include <sys/file.h>

#include <optional>

#include "run/calendar.h"
#include "run/clock_check.h"
#include "run/daily_state.h"
#include "run/failure_catch.h"
#include "run/purge.h"
#include "run/roster.h"
#include "run/run_end.h"
#include "run/run_state.h"
#include "run/standard_error.h"
#include "run/start_refusal.h"
#include "run/startup.h"

namespace nightjob {

int maintenanceRun(Services& services) {
  RunState state;
  dailyStateLoad(state, services);
  if (std::optional<std::string> behind = clockBehindLastRun(services, state.daily.dateLine)) {
    return stoppedRunEnd(services, *behind);
  }
  monthTableBuild(state, services);
  positionReroll(state, services);
  todaysDayNumber(state, services);
  rosterCheckAndBackup(state, services);
  inactivePlayerPurge(state, services);
  dailyStateRewrite(state, services);
  return runEnd(services);
}

int maintenanceRunIn(GameDirectory& game, const std::string& directory) {
  nameTheDirectoryAs(directory);
  Platform& platform = game.platform();
  StartedRun start;
  if (std::optional<StartRefusal> refusal = startUp(platform, directory, LOCK_EX, start)) {
    return refuseToStart(platform, *refusal);
  }
  game.adopt(OpenFile(platform, start.directory.fd), start.command);
  Services services(game, *start.console);
  return endingAtFailure([&] { return maintenanceRun(services); },
                         [&](const RunFailure& failure) { return failureEnd(services, failure); });
}

}  // namespace nightjob
