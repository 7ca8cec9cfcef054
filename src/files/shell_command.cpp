#include "files/shell_command.h"

#include <optional>

#include "files/refusal_failures.h"
#include "platform/environment_value.h"
#include "text/relayed_output.h"

namespace nightjob {
namespace {

constexpr std::size_t kLongestCommand = 124;
constexpr std::string_view kShellVariable = "COMSPEC";
constexpr const char* kDefaultShell = "/bin/sh";

// The value of the first environment string that begins exactly with
// "COMSPEC=", or the default shell.
ShellCommand::Shell shellProgram(Platform& platform) {
  if (std::optional<std::string> program = environmentValue(platform, kShellVariable))
    return ShellCommand::Shell{*program, std::string(kShellVariable)};
  return ShellCommand::Shell{kDefaultShell, kDefaultShell};
}

}  // namespace

ShellCommand prepareShellCommand(Platform& platform, std::string_view command, const CallSite& site) {
  if (command.size() > kLongestCommand) {
    raiseFailure(FailureNumber::IllegalFunctionCall, site,
                 {"command", std::to_string(command.size()) + " characters, longer than 124"});
  }
  ShellCommand::Shell shell = shellProgram(platform);
  // A relative name would start a program found in the game's directory.
  if (!shell.program.starts_with('/')) {
    raiseFailure(FailureNumber::IllegalFunctionCall, site, {shell.name, "not an absolute path: " + shell.program});
  }
  return ShellCommand{shell, std::string(command)};
}

std::size_t runShellCommand(Platform& platform, Console& console, Directory& directory, const ShellCommand& command,
                            const CommandHolding& holding, const std::vector<int>& passed, const CallSite& site) {
  std::vector<std::string> arguments{command.shell.program, "-c", command.text};
  console.beforeCommand();
  SysResult ran;
  std::size_t dropped = 0;
  if (holding.streams == CommandStreams::Relayed) {
    RelayedOutput output(platform);
    ran = platform.runRelayedProgram(command.shell.program, arguments, holding.environment, passed,
                                     [&](int stream, std::string_view bytes) { output.write(stream, bytes); });
    output.end();
    dropped = output.dropped();
  } else {
    ran = platform.runProgram(command.shell.program, arguments, passed);
  }
  console.afterCommand();
  directory.recheck();

  // The command's own exit status is never looked at; only a shell that
  // could not be started fails.
  if (ran.failed()) raiseRefused(shellStartFailure, command.shell.name, ran.error, site);
  return dropped;
}

}  // namespace nightjob
