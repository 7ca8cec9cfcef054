#include "files/shell_command.h"

#include "platform/refusal.h"

namespace nightjob {
namespace {

constexpr std::size_t kLongestCommand = 124;
constexpr std::string_view kShellVariable = "COMSPEC=";
constexpr const char* kDefaultShell = "/bin/sh";

// The value of the first environment string that begins exactly with
// "COMSPEC=", or the default shell.
std::string shellProgram(Platform& platform) {
  for (const std::string& entry : platform.environment()) {
    if (entry.starts_with(kShellVariable)) return entry.substr(kShellVariable.size());
  }
  return kDefaultShell;
}

}  // namespace

ShellCommand prepareShellCommand(Platform& platform, std::string_view command, const CallSite& site) {
  if (command.size() > kLongestCommand) raiseFailure(FailureNumber::IllegalFunctionCall, site);
  std::string shell = shellProgram(platform);
  // A relative name would start a program found in the game's directory.
  if (!shell.starts_with('/')) raiseFailure(FailureNumber::IllegalFunctionCall, site);
  return ShellCommand{shell, std::string(command)};
}

void runShellCommand(Platform& platform, Console& console, Directory& directory, const ShellCommand& command,
                     const CallSite& site) {
  console.beforeCommand();
  SysResult ran = platform.runProgram(command.shell, {command.shell, "-c", command.text});
  console.afterCommand();
  directory.invalidate();

  // The command's own exit status is never looked at; only a shell that
  // could not be started fails.
  if (ran.failed()) {
    Refusal refusal = refusalOf(ran.error);
    if (refusal == Refusal::NoMemory) {
      raiseFailure(FailureNumber::OutOfMemory, site);
    }
    raiseFailure(FailureNumber::IllegalFunctionCall, site);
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
