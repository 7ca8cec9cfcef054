#include "run/driver.h"

#include "run/calendar.h"
#include "run/daily_state.h"
#include "run/purge.h"
#include "run/roster.h"
#include "run/run_end.h"
#include "run/run_state.h"

namespace nightjob {

int maintenanceRun(Services& services) {
  RunState state;
  dailyStateLoad(state, services);
  monthTableBuild(state, services);
  positionReroll(state, services);
  todaysDayNumber(state, services);
  rosterCheckAndBackup(state, services);
  inactivePlayerPurge(state, services);
  dailyStateRewrite(state, services);
  return runEnd(services);
}

}  // namespace nightjob
