#include "files/shell_command.h"

namespace nightjob {

// Placeholder until the shell rules are in.
void shellCommand(Platform& platform, Console& console, Directory& directory, std::string_view command,
                  const CallSite& site) {
  console.beforeCommand();
  SysResult ran = platform.runProgram("/bin/sh", {"sh", "-c", std::string(command)});
  console.afterCommand();
  directory.invalidate();
  if (ran.failed()) raiseFailure(FailureNumber::IllegalFunctionCall, site);
}

std::string shellQuoted(std::string_view name) { return "'" + std::string(name) + "'"; }

}  // namespace nightjob
