#include "files/shell_command.h"

#include "platform/refusal.h"

namespace nightjob {
namespace {

constexpr std::size_t kLongestCommand = 124;
constexpr std::string_view kShellVariable = "COMSPEC=";
constexpr const char* kDefaultShell = "/bin/sh";

// The shell to start, and how a failure to start it names it.
struct Shell {
  std::string program;
  std::string name;  // "COMSPEC" when that chose the program
};

// The value of the first environment string that begins exactly with
// "COMSPEC=", or the default shell.
Shell shellProgram(Platform& platform) {
  for (const std::string& entry : platform.environment()) {
    if (entry.starts_with(kShellVariable)) return Shell{entry.substr(kShellVariable.size()), "COMSPEC"};
  }
  return Shell{kDefaultShell, kDefaultShell};
}

}  // namespace

void shellCommand(Platform& platform, Console& console, Directory& directory, std::string_view command,
                  const CallSite& site) {
  if (command.size() > kLongestCommand) {
    raiseFailure(FailureNumber::IllegalFunctionCall, site,
                 {"command", std::to_string(command.size()) + " characters, longer than 124"});
  }
  Shell shell = shellProgram(platform);

  console.beforeCommand();
  SysResult ran = platform.runProgram(shell.program, {shell.program, "-c", std::string(command)});
  console.afterCommand();
  directory.invalidate();

  // The command's own exit status is never looked at; only a shell that
  // could not be started fails.
  if (ran.failed()) {
    FailureDetail detail{shell.name, errorText(ran.error)};
    Refusal refusal = refusalOf(ran.error);
    if (refusal == Refusal::NoMemory) {
      raiseFailure(FailureNumber::OutOfMemory, site, detail);
    }
    raiseFailure(FailureNumber::IllegalFunctionCall, site, detail);
  }
}

std::string shellQuoted(std::string_view name) {
  // Inside single quotes every byte stands for itself except the quote,
  // which is closed, given escaped and reopened.
  std::string quoted = "'";
  for (char byte : name) {
    if (byte == '\'') {
      quoted += "'\\''";
    } else {
      quoted += byte;
    }
  }
  quoted += '\'';
  return quoted;
}

}  // namespace nightjob
