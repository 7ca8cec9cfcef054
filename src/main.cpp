#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <new>
#include <optional>
#include <span>

#include "platform/dry_run_platform.h"
#include "platform/platform.h"
#include "platform/refusal.h"
#include "run/command_line.h"
#include "run/driver.h"
#include "run/listing_json.h"
#include "run/listing_text.h"
#include "run/roster_listing.h"
#include "run/run_end.h"
#include "run/services.h"
#include "run/start_refusal.h"
#include "run/startup.h"
#include "text/stream_console.h"
#include "text/utf8_locale.h"
#include "version.h"

namespace {

// --list: the roster worked out under the directory's shared lock, which is
// released before the first line is written.
int listRoster(nightjob::Platform& platform, const std::string& directory, bool json) {
  using namespace nightjob;
  WorkingDirectory working;
  if (std::optional<StartRefusal> refusal = startListing(platform, directory, working)) {
    return refuseToStart(platform, *refusal);
  }
  // Never written to: the listing has no console lines.
  StreamConsole console(platform);
  Services services(platform, console);
  services.workingDirectory = working;
  std::string lines;
  try {
    RunState state;
    RosterListing listing = rosterListing(state, services);
    lines = json ? listingJson(listing) : listingText(listing, localeIsUtf8(platform));
  } catch (const RunFailure& failure) {
    return listingFailureEnd(services, failure);
  } catch (const std::bad_alloc&) {
    return listingFailureEnd(
        services, RunFailure(FailureNumber::OutOfMemory, CallSite::current(), {"memory", errorText(ENOMEM)}));
  }
  closeWorkingDirectory(platform, services.workingDirectory);
  return writeStandardOutput(platform, lines, 0);
}

}  // namespace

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
    case Action::List: return listRoster(posixPlatform(), line.directory, line.json);
    case Action::Run:
    case Action::DryRun: break;
  }

  // A dry run is the same run over a platform that holds back every effect.
  std::optional<DryRunPlatform> dryRun;
  if (line.action == Action::DryRun) dryRun.emplace(posixPlatform());
  Platform& platform = dryRun ? static_cast<Platform&>(*dryRun) : posixPlatform();
  StartedRun start;
  if (std::optional<StartRefusal> refusal = startUp(platform, line.directory, LOCK_EX, start)) {
    return refuseToStart(platform, *refusal);
  }
  Services services(platform, *start.console, dryRun ? &dryRun->record() : nullptr);
  services.workingDirectory = start.directory;
  services.commandStreams = start.commandStreams;
  try {
    return maintenanceRun(services);
  } catch (const RunFailure& failure) {
    return failureEnd(services, failure);
  } catch (const std::bad_alloc&) {
    return failureEnd(services,
                      RunFailure(FailureNumber::OutOfMemory, CallSite::current(), {"memory", errorText(ENOMEM)}));
  }
}
