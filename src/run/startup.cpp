#include "run/startup.h"

#include <sys/file.h>

#include <atomic>
#include <string_view>
#include <utility>

#include "files/replacement.h"
#include "run/clock_at_start.h"
#include "run/command_environment.h"
#include "run/directory_lock.h"
#include "run/identity.h"
#include "run/run_files.h"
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

std::optional<StartRefusal> startUp(Platform& platform, const std::string& directory, int lockOperation,
                                    StartedRun& run) {
  catchTerminatingSignals(platform);
  if (auto refusal = enterDirectory(platform, directory)) return refusal;
  if (auto refusal = openWorkingDirectory(platform, run.directory)) return refusal;
  TerminalInput terminalInput = openOutputTerminal(platform);
  bool root = platform.effectiveUser() == 0;
  Account owner;
  if (auto refusal = takeDirectoryOwnersIdentity(platform, run.directory, RootsFiles::HandedOver, &owner))
    return refusal;
  // The owner may trace and signal what the run starts from now on.
  if (root && platform.effectiveUser() != 0)
    run.command = {CommandStreams::Relayed, ownersCommandEnvironment(owner, platform.environment())};
  if (auto refusal = lockDirectory(platform, run.directory.fd, lockOperation)) return refusal;
  if (auto refusal = checkClockReadable(platform)) return refusal;
  for (std::string_view replaced : {kDailyFile, kRosterFile, kBackupFile}) removeLeftoverTemporary(platform, replaced);
  run.console = startConsole(platform, std::move(terminalInput));
  return std::nullopt;
}

std::optional<StartRefusal> startListing(Platform& platform, const std::string& directory, WorkingDirectory& working) {
  if (auto refusal = enterDirectory(platform, directory)) return refusal;
  if (auto refusal = openWorkingDirectory(platform, working)) return refusal;
  if (auto refusal = takeDirectoryOwnersIdentity(platform, working, RootsFiles::Kept)) return refusal;
  if (auto refusal = lockDirectory(platform, working.fd, LOCK_SH)) return refusal;
  return checkClockReadable(platform);
}

}  // namespace nightjob
