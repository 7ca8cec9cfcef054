#include "text/console.h"

#include <unistd.h>

#include <string>
#include <utility>

#include "text/number_form.h"

namespace nightjob {

ConsoleAttachment findConsoleAttachment(Platform& platform) {
  return ConsoleAttachment{platform.isTerminal(STDIN_FILENO), platform.isTerminal(STDOUT_FILENO), {}};
}

TerminalInput openOutputTerminal(Platform& platform) {
  if (!platform.isTerminal(STDOUT_FILENO)) return {};
  SysResult opened = platform.openTerminalForReading(STDOUT_FILENO);
  if (!opened.failed()) return TerminalInput{OwnedDescriptor(platform, opened.descriptor()), opened.descriptor()};
  return TerminalInput{{}, platform.isReadable(STDOUT_FILENO) ? STDOUT_FILENO : -1};
}

void raiseOutsideScreen(int rows, int columns, int row, int column, const CallSite& site) {
  // Rows are tested first, so a position outside both ways names only the rows.
  std::string reason = row < 1 || row > rows
                           ? std::to_string(rows) + " rows; removal lines need " + std::to_string(row)
                           : std::to_string(columns) + " columns; removal lines need " + std::to_string(column);
  raiseFailure(FailureNumber::IllegalFunctionCall, site, {"terminal", std::move(reason)});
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
