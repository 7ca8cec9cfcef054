/*
 * Turns the argument list into one CommandLine without printing or touching a file; errors come
 * back as values too, through usageError. A first pass looks only for a request for information
 * and, on finding one, ends the parse before anything is checked. Otherwise one left-to-right loop
 * records the options in a Given, which serves both to refuse repeats and to choose the action at
 * the end. The first error met is the one reported, so the order of the checks decides the
 * message.
 */
#include "run/command_line.h"

#include <cstddef>
#include <optional>

#include "text/escaped_bytes.h"

namespace nightjob {
namespace {

// Starts with a semicolon because it is appended to the reason, giving one line. The same synopsis
// opens helpText, so a change to the options belongs in both.
constexpr std::string_view kUsage = "; usage: nightjob [-n] [-C DIR] [--list [--json]] [--help] [--version]";

CommandLine usageError(const std::string& what) { return CommandLine{Action::Usage, {}, what + std::string(kUsage)}; }

std::string quoted(std::string_view argument) { return "'" + escapedBytes(argument) + "'"; }

// The options given so far, each as it was written.
struct Given {
  // Both spellings share this field, so `-n --dry-run` counts as a repeat.
  std::optional<std::string> changingNothing;  // -n or --dry-run
  std::optional<std::string> list;
  std::optional<std::string> json;
  std::optional<std::string> directoryOption;
  std::string directory;
};

// --help or --version, the first of them anywhere on the line.
std::optional<Action> informationAsked(std::span<const char* const> arguments) {
  // Compares arguments without regard to their place, so `-C --help` and `-- --help` ask for the
  // help as well.
  for (std::string_view argument : arguments) {
    if (argument == "--help") return Action::Help;
    if (argument == "--version") return Action::Version;
  }
  return std::nullopt;
}

// The option that `argument` gives a directory with, and the directory
// when it is attached: -CDIR, --directory=DIR.
struct DirectoryOption {
  std::string name;
  // Unset means the directory is the next argument; set but empty, as from `--directory=`, means
  // it was given as nothing, which parseCommandLine refuses.
  std::optional<std::string> attached;
};
std::optional<DirectoryOption> directoryOption(std::string_view argument) {
  if (argument.starts_with("-C")) {
    if (argument.size() == 2) return DirectoryOption{"-C", std::nullopt};
    // The rest is taken as it stands: `-Cmaze` gives `maze`, and `-C=maze` gives `=maze`.
    return DirectoryOption{"-C", std::string(argument.substr(2))};
  }
  if (argument == "--directory") return DirectoryOption{"--directory", std::nullopt};
  // 12 is the length of `--directory=`, so `--directory=maze` gives `maze`.
  if (argument.starts_with("--directory=")) return DirectoryOption{"--directory", std::string(argument.substr(12))};
  return std::nullopt;
}

}  // namespace

CommandLine parseCommandLine(std::span<const char* const> arguments) {
  if (std::optional<Action> asked = informationAsked(arguments)) return CommandLine{*asked, {}, {}};
  Given given;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string_view argument = arguments[i];
    if (argument == "--") {
      // The end of the options; nightjob takes no operands.
      if (i + 1 < arguments.size()) return usageError("unknown argument " + quoted(arguments[i + 1]) + " after '--'");
      break;
    }
    // Points at the field of the recognised option, so that one test below catches repeats of them
    // all. It is never null there, since an unknown argument returns first.
    std::optional<std::string>* option = nullptr;
    std::optional<DirectoryOption> directory = directoryOption(argument);
    std::string name(argument);
    if (argument == "-n" || argument == "--dry-run") {
      option = &given.changingNothing;
    } else if (argument == "--list") {
      option = &given.list;
    } else if (argument == "--json") {
      option = &given.json;
    } else if (directory) {
      option = &given.directoryOption;
      // The bare option name, not the whole argument: for `-Cmaze` the messages say '-C'.
      name = directory->name;
    } else {
      return usageError("unknown argument " + quoted(argument));
    }
    if (*option) return usageError(quoted(name) + " given twice");
    *option = name;
    if (directory) {
      if (directory->attached) {
        given.directory = *directory->attached;
      } else if (i + 1 < arguments.size()) {
        // Advancing i here keeps the loop from reading the directory as an option. Whatever
        // follows is taken, so `-C -n` names a directory `-n`.
        given.directory = arguments[++i];
      }
      // Reached by `-C` as the last argument, by `--directory=` and by an empty next argument.
      // They are refused because an empty directory would otherwise stand for the current one.
      if (given.directory.empty()) return usageError("option " + quoted(name) + " needs a directory");
    }
    // Tested after each option, so either order is caught, and before any later argument is read.
    if (given.list && given.changingNothing)
      return usageError("'--list' cannot be combined with " + quoted(*given.changingNothing));
  }
  // Has to wait for the end of the loop, as `--json --list` is valid.
  if (given.json && !given.list) return usageError("'--json' needs '--list'");
  Action action = given.list ? Action::List : given.changingNothing ? Action::RunChangingNothing : Action::Run;
  return CommandLine{action, given.directory, {}, given.json.has_value()};
}

// The view is of a string literal, so it stays valid for the whole program.
std::string_view helpText() {
  return "Usage: nightjob [-n] [-C DIR] [--list [--json]] [--help] [--version]\n"
         "\n"
         "Does the nightly maintenance run of the maze game on the current directory:\n"
         "  daily2.fil   read; the merchant, well and pit positions re-rolled, then\n"
         "               rewritten with today's date (created when missing)\n"
         "  user.maz     the 50-slot roster (created when missing); players away longer\n"
         "               than limit.fil allows are freed and their slots rewritten\n"
         "  user.bak     replaced by a copy of user.maz taken before any removal,\n"
         "               made with cp through $COMSPEC or /bin/sh; never touched\n"
         "               while user.maz is missing: the run then stops\n"
         "  limit.fil    read: the inactivity limit in days\n"
         "  N_1.maz, N_*.*, N.plr\n"
         "               the player files of a freed slot N, deleted\n"
         "Console lines and any failure report go to standard output.\n"
         "\n"
         "  -n, --dry-run  go through the run changing nothing; name the files\n"
         "                 each freed slot would lose\n"
         "  -C DIR, -CDIR, --directory=DIR, --directory DIR\n"
         "                 work in the game directory DIR\n"
         "  --list         show the roster: each player's last-on date, the days\n"
         "                 left or the removal by the next run, the player files,\n"
         "                 and the files of vacant slots, which no run deletes;\n"
         "                 changes nothing\n"
         "  --json         with --list: the same as one JSON document\n"
         "  --help         show this text\n"
         "  --version      show the version\n"
         "  --             end the options; nothing may follow it\n"
         "\n"
         "Exit status: 0 normal end, 1 failure report, refusal to start or console\n"
         "output lost, 2 usage error or a DIR that cannot be entered,\n"
         "75 another run is working in this directory.\n"
         "\n"
         "Run by root, it works as the account of the directory's owner; it refuses\n"
         "to start (nothing touched) when no account has the owner's uid (exit 1),\n"
         "and at a link on DIR's path that neither root nor the owner of the\n"
         "directory it leads to owns (exit 2). Give the directory with -C: a\n"
         "shell's cd follows every link. The directory's lock can be held by\n"
         "anyone who may open it, so keep it unreadable to other users.\n"
         "\n"
         "On a terminal each removal line is written over the one before; without\n"
         "changing anything, nightjob -n shows them all again at its end, and\n"
         "nightjob -n | cat one after another.\n"
         "To keep a dated log of the runs: { date; nightjob; } >>log\n"
         "See nightjob(8).\n";
}

}  // namespace nightjob
