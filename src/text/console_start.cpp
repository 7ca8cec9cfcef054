#include "text/console_start.h"

#include <atomic>
#include <utility>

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

}  // namespace nightjob
