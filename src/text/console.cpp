#include "text/console.h"

#include <unistd.h>

#include "text/number_form.h"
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
  (void)attachment;  // the screen console comes with the terminal work
  return std::make_unique<StreamConsole>(platform);
}

}  // namespace nightjob
