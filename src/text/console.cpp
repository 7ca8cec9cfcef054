#include "text/console.h"

#include <fcntl.h>
#include <unistd.h>

#include "text/number_form.h"

namespace nightjob {

ConsoleAttachment findConsoleAttachment(Platform& platform) {
  return ConsoleAttachment{platform.isTerminal(STDIN_FILENO), platform.isTerminal(STDOUT_FILENO)};
}

int openOutputTerminal(Platform& platform) {
  std::string path;
  if (!platform.isTerminal(STDOUT_FILENO) || platform.terminalName(STDOUT_FILENO, path).failed()) return -1;
  SysResult opened = platform.open(path, O_RDONLY | O_NOCTTY, 0);
  return opened.failed() ? -1 : static_cast<int>(opened.value);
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
