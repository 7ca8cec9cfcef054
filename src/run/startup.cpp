#include "run/startup.h"

#include <sys/file.h>

#include <atomic>
#include <string_view>
#include <utility>

#include "files/checked_walk.h"
#include "files/clock_at_start.h"
#include "files/directory_lock.h"
#include "files/owners_identity.h"
#include "files/replacement.h"
#include "files/run_files.h"
#include "text/screen_console.h"
#include "text/stream_console.h"

namespace nightjob {
namespace {

std::atomic<Platform*> signalPlatform{nullptr};
std::atomic<Console*> signalConsole{nullptr};

// SIGINT, SIGTERM, SIGHUP and SIGQUIT: the terminal put back, then the end
// the signal's default action gives. Nothing else is done here: a
// redirected console's line not yet ended is not written.
void endBySignal(int signal) {
  if (Console* console = signalConsole.load()) console->restore();
  signalPlatform.load()->dieBySignal(signal);
}

}  // namespace

void catchTerminatingSignals(Platform& platform) {
  signalPlatform = &platform;
  platform.onTerminatingSignal(endBySignal);
}

std::unique_ptr<Console> startConsole(Platform& platform, TerminalInput terminalInput) {
  ConsoleAttachment attachment = findConsoleAttachment(platform);
  if (!attachment.output) return std::make_unique<StreamConsole>(platform);
  attachment.terminalInput = std::move(terminalInput);
  // The handler knows the console before it touches the terminal, so a
  // signal at any moment finds the terminal put back.
  auto screen = std::make_unique<ScreenConsole>(platform, std::move(attachment));
  signalConsole = screen.get();
  screen->start();
  return screen;
}

StartedRun startUp(Platform& platform, const std::string& directory, int lockOperation) {
  catchTerminatingSignals(platform);
  enterDirectory(platform, directory);
  StartedRun run{openWorkingDirectory(platform), nullptr};
  TerminalInput terminalInput = openOutputTerminal(platform);
  takeDirectoryOwnersIdentity(platform, run.directory, RootsFiles::HandedOver);
  lockDirectory(platform, run.directory, lockOperation);
  checkClockReadable(platform);
  for (std::string_view replaced : {kDailyFile, kRosterFile, kBackupFile}) removeLeftoverTemporary(platform, replaced);
  run.console = startConsole(platform, std::move(terminalInput));
  return run;
}

EnteredDirectory startListing(Platform& platform, const std::string& directory) {
  enterDirectory(platform, directory);
  EnteredDirectory working = openWorkingDirectory(platform);
  takeDirectoryOwnersIdentity(platform, working, RootsFiles::Kept);
  lockDirectory(platform, working, LOCK_SH);
  checkClockReadable(platform);
  return working;
}

}  // namespace nightjob
