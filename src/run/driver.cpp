/*
 * Runs the maintenance stages over one RunState and turns whatever ends them into an exit status.
 * maintenanceRunIn makes the console and the services, then hands them to maintenanceRun; a
 * RunFailure thrown on the way comes back to its second lambda.
 */
#include "run/driver.h"

#include <sys/file.h>

#include <memory>
#include <optional>

#include "run/calendar.h"
#include "run/clock_check.h"
#include "run/daily_state.h"
#include "run/failure_catch.h"
#include "run/purge.h"
#include "run/roster.h"
#include "run/run_end.h"
#include "run/run_state.h"
#include "run/startup.h"
#include "text/refusal_end.h"
#include "text/standard_error.h"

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
  // Comes after the other stages, so a failure in one of them leaves daily2.fil as it was loaded.
  dailyStateRewrite(state, services);
  return runEnd(services);
}

int maintenanceRunIn(GameDirectory& game, const std::string& directory) {
  nameTheDirectoryAs(directory);
  std::unique_ptr<Console> console;
  // Outside the lambdas because the failure handler uses it; it is still empty when startUp
  // throws. Declared after the console it is made from, so it is destroyed first.
  std::optional<Services> services;
  return endingAtFailure(
      [&] {
        console = startUp(game, directory, LOCK_EX);
        services.emplace(game, *console);
        return maintenanceRun(*services);
      },
      [&](const RunFailure& failure) {
        // Until start-up has made the console, a failure is a refusal to start.
        if (!services || failure.refusesStart()) return refusalEnd(game.platform(), failure);
        return failureEnd(*services, failure);
      });
}

}  // namespace nightjob
