#include "run/command_line.h"

namespace nightjob {

Action parseCommandLine(std::span<const char* const> arguments) {
  if (arguments.empty()) return Action::Run;
  if (arguments.size() > 1) return Action::Usage;
  std::string_view argument = arguments.front();
  if (argument == "--help") return Action::Help;
  if (argument == "--version") return Action::Version;
  return Action::Usage;
}

std::string_view helpText() {
  return "Usage: nightjob [--help | --version]\n"
         "\n"
         "Runs the nightly maintenance of the game directory that is the current\n"
         "directory: re-rolls the merchant, well and pit positions in daily2.fil,\n"
         "copies the roster user.maz to user.bak, frees the slots of players away\n"
         "longer than the days in limit.fil (deleting their player files), and\n"
         "rewrites daily2.fil with today's date.\n"
         "\n"
         "Exit status: 0 after a normal run, 1 after a failure report,\n"
         "2 for a usage error.\n";
}

std::string_view usageLine() { return "usage: nightjob [--help | --version]\n"; }

}  // namespace nightjob
