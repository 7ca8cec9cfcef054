/*
 * Opens the console and arranges for a terminating signal to restore it before the process dies.
 */
#include "failure/startup.h"

namespace nightjob {
namespace {

Platform* signalPlatform = nullptr;
Console* signalConsole = nullptr;

void endBySignal(int signal) {
  signalConsole->restore();
  signalPlatform->dieBySignal(signal);
}

}  // namespace

std::unique_ptr<Console> startUp(Platform& platform) {
  std::unique_ptr<Console> console = openConsole(platform, findConsoleAttachment(platform));
  // Both pointers are set before the handler is installed, because endBySignal dereferences them
  // unchecked.
  signalPlatform = &platform;
  signalConsole = console.get();
  platform.onTerminatingSignal(endBySignal);
  return console;
}

}  // namespace nightjob
