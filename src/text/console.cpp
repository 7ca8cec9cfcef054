#include "text/console.h"

#include <unistd.h>

#include "text/number_form.h"
#include "text/screen_console.h"
#include "text/stream_console.h"

namespace nightjob {

ConsoleAttachment findConsoleAttachment(Platform& platform) {
  return ConsoleAttachment{platform.isTerminal(STDIN_FILENO), platform.isTerminal(STDOUT_FILENO)};
}

void Console::writeTextLine(std::string_view text) {
  writeText(text);
  lineEnd();
}

void Console::writeNumberLine(float value) {
  writeText(printForm(value));
  lineEnd();
}

std::unique_ptr<Console> openConsole(Platform& platform, ConsoleAttachment attachment) {
  if (!attachment.output) return std::make_unique<StreamConsole>(platform);
  auto screen = std::make_unique<ScreenConsole>(platform, attachment);
  screen->start();
  return screen;
}

}  // namespace nightjob
