#include "text/console.h"

#include <unistd.h>

#include "text/number_form.h"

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

}  // namespace nightjob
