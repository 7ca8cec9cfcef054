#include "run/startup.h"

#include <atomic>

#include "text/screen_console.h"
#include "text/stream_console.h"

namespace nightjob {
namespace {

std::atomic<Platform*> signalPlatform{nullptr};
std::atomic<Console*> signalConsole{nullptr};

// SIGINT, SIGTERM, SIGHUP and SIGQUIT: the terminal put back, then the end
// the signal's default action gives.
void endBySignal(int signal) {
  if (Console* console = signalConsole.load()) console->restore();
  signalPlatform.load()->dieBySignal(signal);
}

}  // namespace

std::unique_ptr<Console> startUp(Platform& platform) {
  signalPlatform = &platform;
  platform.onTerminatingSignal(endBySignal);

  ConsoleAttachment attachment = findConsoleAttachment(platform);
  if (!attachment.output) return std::make_unique<StreamConsole>(platform);
  attachment.replies = openTerminalReplies(platform);
  // The handler knows the console before it touches the terminal, so a
  // signal at any moment finds the terminal put back.
  auto screen = std::make_unique<ScreenConsole>(platform, attachment);
  signalConsole = screen.get();
  screen->start();
  return screen;
}

}  // namespace nightjob
