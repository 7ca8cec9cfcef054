#include "run/command_line.h"

namespace nightjob {

Action parseCommandLine(std::span<const char* const> arguments) {
  if (arguments.empty()) return Action::Run;
  if (arguments.size() > 1) return Action::Usage;
  std::string_view argument = arguments.front();
  if (argument == "--dry-run" || argument == "-n") return Action::DryRun;
  if (argument == "--help") return Action::Help;
  if (argument == "--version") return Action::Version;
  return Action::Usage;
}

std::string_view helpText() {
  return "Usage: nightjob [--dry-run | -n | --help | --version]\n"
         "\n"
         "Does the nightly maintenance run of the maze game on the current directory:\n"
         "  daily2.fil   read; the merchant, well and pit positions re-rolled, then\n"
         "               rewritten with today's date (created when missing)\n"
         "  user.maz     the 50-slot roster (created when missing); players away longer\n"
         "               than limit.fil allows are freed and their slots rewritten\n"
         "  user.bak     replaced by a copy of user.maz taken before any removal,\n"
         "               made with cp through $COMSPEC or /bin/sh\n"
         "  limit.fil    read: the inactivity limit in days\n"
         "  N_1.maz, N_*.*, N.plr\n"
         "               the player files of a freed slot N, deleted\n"
         "Console lines and any failure report go to standard output.\n"
         "\n"
         "  -n, --dry-run  go through the run changing nothing; name the files\n"
         "                 each freed slot would lose\n"
         "  --help         show this text\n"
         "  --version      show the version\n"
         "\n"
         "Exit status: 0 normal end, 1 failure report or refusal to start,\n"
         "2 usage error, 75 another run is working in this directory.\n"
         "\n"
         "On a terminal each removal line is written over the one before; to see\n"
         "them all, without changing anything: nightjob -n | cat\n"
         "To keep a dated log of the runs: { date; nightjob; } >>log\n"
         "See nightjob(8).\n";
}

std::string_view usageLine() { return "usage: nightjob [--dry-run | -n | --help | --version]\n"; }

}  // namespace nightjob
